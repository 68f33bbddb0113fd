// The tray icon's popup menu: seven action items with glyphs, the "Run action in" and "Run
// action when…" submenus, "Schedules…", "Warn before timed action", "Force terminate", "Show
// settings" and "Exit".
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "core/power_action.h"
#include "settings/settings.h"
#include "tray/conditions_menu.h"
#include "tray/menu_glyphs.h"
#include "tray/scoped_handles.h"

// The items a user can choose; the values are the menu command ids, which stay as they are
// when an item is added (it is added at the end, wherever the menu shows it).
enum class TrayMenuItem : UINT {
  Logoff = 100,
  Lock,
  Reboot,
  Poweroff,
  Shutdown,
  Suspend,
  Hibernate,
  ForceTerminate,
  ShowSettings,
  Exit,
  // The timed actions: the "Run action in" submenu and its items, and the warning toggle.
  RunIn,
  RunIn15,
  RunIn30,
  RunIn60,
  RunIn120,
  CancelOneShot,
  Warn,
  // "Run action when…": the submenu, its items in the order of ConditionChoice, its "Cancel".
  RunWhen,
  WhenIdle15,
  WhenIdle30,
  WhenIdle60,
  WhenIdle120,
  WhenProgramEnds,
  WhenQuiet,
  CancelCondition,
  // "Schedules…": the window of the schedule's entries; shown after "Run action when…".
  Schedules,
};

// Minutes of a "Run action in" item; 0 for any other item.
int OneShotMinutes(TrayMenuItem item);

// The choice of a "Run action when…" item; nothing for any other item.
std::optional<ConditionChoice> ConditionChoiceOf(TrayMenuItem item);

constexpr size_t kTrayActionItemCount = kPowerActionCount;

// The action an item runs; nothing for the items that are not one of the seven actions.
std::optional<PowerAction> ActionOfItem(TrayMenuItem item);

// The action item that shows `actionName` as the configured action: an exact, case-sensitive
// match of one of the seven action names; nothing for any other text.
std::optional<TrayMenuItem> ActionItemForName(const std::string& actionName);

// The check marks of the menu.
struct TrayMenuMarks {
  std::optional<TrayMenuItem> checkedAction;  // at most one action item is checked
  bool forceTerminate = false;
  bool warn = false;  // "Warn before timed action"

  bool operator==(const TrayMenuMarks& other) const {
    return checkedAction == other.checkedAction && forceTerminate == other.forceTerminate &&
           warn == other.warn;
  }
};

// The marks to show when the menu opens: "Force terminate" from ForceTerminate; "Warn before
// timed action" when WarnSeconds is above 0; the action item of ConfiguredAction, or, when
// that names no action, the action mark of `previous`.
TrayMenuMarks MarksFromSettings(const SettingsFields& fields, const TrayMenuMarks& previous);

// What an item does when chosen, if it is an action item: its action, forced when `force`
// (the "Force terminate" setting), by the rules of RunAction (a suspend or hibernate that the
// system does not allow runs nothing). Nothing for the other items.
void RunActionItem(TrayMenuItem item, bool force, PowerActions& actions);

class TrayMenu {
 public:
  // Builds the menu and loads the glyphs from the program's resources.
  explicit TrayMenu(HINSTANCE instance);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  // Enables "Suspend" and "Hibernate" as the probes say and sets the marks for `fields`.
  // `pendingOneShot` ("Shutdown at 23:40"), when given, adds "Cancel (…)" to "Run action in".
  // "Force terminate" and "Warn before timed action" are greyed where `policy` fixes them.
  void Prepare(bool suspendAllowed, bool hibernateAllowed, const SettingsFields& fields,
               const std::string& pendingOneShot = {}, const PolicySettings& policy = {});
  // The owner window's WM_MEASUREITEM and WM_DRAWITEM for the glyphs; false when the item is
  // not one of ours.
  bool MeasureItem(MEASUREITEMSTRUCT& item) const;
  bool DrawItem(const DRAWITEMSTRUCT& item) const;

  const TrayMenuMarks& Marks() const { return marks_; }
  bool IsEnabled(TrayMenuItem item) const;
  HMENU Handle() const { return menu_.Get(); }
  // The "Run action when…" submenu.
  ConditionsMenu& Conditions() { return conditions_; }

  // Shows the menu at `screenPoint` and returns the chosen item once it has closed, or nothing
  // when the user dismissed it. `owner` is brought to the foreground first, so that the menu
  // closes when the user clicks elsewhere.
  std::optional<TrayMenuItem> Track(HWND owner, POINT screenPoint) const;

 private:
  void ApplyMarks();

  UniqueMenu menu_;
  HMENU runIn_ = nullptr;      // submenu "Run action in", owned by menu_
  ConditionsMenu conditions_;  // its submenu owned by menu_ once inserted
  std::unique_ptr<MenuGlyphs> glyphs_;
  TrayMenuMarks marks_;
};

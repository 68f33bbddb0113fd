#include "tray/tray_menu.h"

#include <iterator>

#include "core/timed_action_plan.h"
#include "resources/resource_ids.h"

namespace {

// The action items in menu order; each shows its action's stored name as its caption.
struct ActionItem {
  TrayMenuItem item;
  PowerAction action;
  int glyph;
};

constexpr ActionItem kActionItems[kTrayActionItemCount] = {
    {TrayMenuItem::Logoff, PowerAction::Logoff, IDB_GLYPH_LOGOFF},
    {TrayMenuItem::Lock, PowerAction::Lock, IDB_GLYPH_LOCK},
    {TrayMenuItem::Reboot, PowerAction::Reboot, IDB_GLYPH_REBOOT},
    {TrayMenuItem::Poweroff, PowerAction::Poweroff, IDB_GLYPH_POWEROFF},
    {TrayMenuItem::Shutdown, PowerAction::Shutdown, IDB_GLYPH_SHUTDOWN},
    {TrayMenuItem::Suspend, PowerAction::Suspend, IDB_GLYPH_SUSPEND},
    {TrayMenuItem::Hibernate, PowerAction::Hibernate, IDB_GLYPH_HIBERNATE},
};

// Item data of the items that show no glyph.
constexpr ULONG_PTR kNoGlyph = kTrayActionItemCount;

// "Run action in" and the minutes of each of its items.
struct OneShotItem {
  TrayMenuItem item;
  const char* caption;
  int minutes;
};

constexpr OneShotItem kOneShotItems[] = {
    {TrayMenuItem::RunIn15, "15 min", 15},
    {TrayMenuItem::RunIn30, "30 min", 30},
    {TrayMenuItem::RunIn60, "1 hour", 60},
    {TrayMenuItem::RunIn120, "2 hours", 120},
};

bool IsOurItem(UINT id) {
  return id >= static_cast<UINT>(TrayMenuItem::Logoff) &&
         id <= static_cast<UINT>(TrayMenuItem::Schedules);
}

UINT Id(TrayMenuItem item) { return static_cast<UINT>(item); }

void AppendText(HMENU menu, TrayMenuItem item, const char* caption) {
  AppendMenuA(menu, MF_STRING, Id(item), caption);
}

// Windows 2000's record, with hbmpItem (MIIM_BITMAP, MIIM_STRING): the size every later
// system accepts as well.
static_assert(sizeof(MENUITEMINFOA) == (sizeof(void*) == 8 ? 80 : 48),
              "MENUITEMINFOA as Windows 2000 knows it");

// The item's picture is drawn by the owner window (WM_MEASUREITEM, WM_DRAWITEM); `glyph` is
// the index of its glyph, or kNoGlyph for an empty picture.
void SetOwnerDrawnPicture(HMENU menu, TrayMenuItem item, ULONG_PTR glyph) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP | MIIM_DATA;
  info.hbmpItem = HBMMENU_CALLBACK;
  info.dwItemData = glyph;
  SetMenuItemInfoA(menu, Id(item), FALSE, &info);
}

}  // namespace

int OneShotMinutes(TrayMenuItem item) {
  for (const OneShotItem& entry : kOneShotItems) {
    if (entry.item == item) return entry.minutes;
  }
  return 0;
}

std::optional<ConditionChoice> ConditionChoiceOf(TrayMenuItem item) {
  if (item < TrayMenuItem::WhenIdle15 || item > TrayMenuItem::WhenQuiet) return std::nullopt;
  return static_cast<ConditionChoice>(Id(item) - Id(TrayMenuItem::WhenIdle15));
}

std::optional<PowerAction> ActionOfItem(TrayMenuItem item) {
  for (const ActionItem& entry : kActionItems) {
    if (entry.item == item) return entry.action;
  }
  return std::nullopt;
}

std::optional<TrayMenuItem> ActionItemForName(const std::string& actionName) {
  const std::optional<PowerAction> action = ActionFromName(actionName);
  if (!action) return std::nullopt;
  for (const ActionItem& entry : kActionItems) {
    if (entry.action == *action) return entry.item;
  }
  return std::nullopt;
}

TrayMenuMarks MarksFromSettings(const SettingsFields& fields, const TrayMenuMarks& previous) {
  TrayMenuMarks marks;
  marks.forceTerminate = fields.ForceTerminate;
  marks.warn = fields.WarnSeconds > 0;
  const std::optional<TrayMenuItem> configured = ActionItemForName(fields.ConfiguredAction);
  marks.checkedAction = configured ? configured : previous.checkedAction;
  return marks;
}

void RunActionItem(TrayMenuItem item, bool force, PowerActions& actions) {
  if (const std::optional<PowerAction> action = ActionOfItem(item)) {
    RunAction(*action, force, actions);
  }
}

TrayMenu::TrayMenu(HINSTANCE instance)
    : menu_(CreatePopupMenu()),
      conditions_(Id(TrayMenuItem::WhenIdle15), Id(TrayMenuItem::CancelCondition)) {
  int glyphIds[kTrayActionItemCount] = {};
  for (size_t i = 0; i < kTrayActionItemCount; ++i) glyphIds[i] = kActionItems[i].glyph;
  glyphs_ = std::make_unique<MenuGlyphs>(instance, glyphIds, kTrayActionItemCount);
  HMENU menu = menu_.Get();
  for (size_t i = 0; i < kTrayActionItemCount; ++i) {
    AppendText(menu, kActionItems[i].item, ActionName(kActionItems[i].action));
    if (glyphs_->Loaded(i)) {
      // Drawn by the owner window (HBMMENU_CALLBACK): a menu bitmap of its own would be
      // drawn opaque by some systems and without the greyed look by others.
      SetOwnerDrawnPicture(menu, kActionItems[i].item, i);
    }
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);  // N1
  runIn_ = CreatePopupMenu();
  for (const OneShotItem& entry : kOneShotItems) AppendText(runIn_, entry.item, entry.caption);
  // The submenu item carries an id of its own, so that its picture is drawn like the others'.
  MENUITEMINFOA runIn{};
  runIn.cbSize = sizeof(runIn);
  runIn.fMask = MIIM_SUBMENU | MIIM_ID | MIIM_STRING;
  runIn.wID = Id(TrayMenuItem::RunIn);
  runIn.hSubMenu = runIn_;
  runIn.dwTypeData = const_cast<char*>("Run action in");
  InsertMenuItemA(menu, GetMenuItemCount(menu), TRUE, &runIn);
  conditions_.InsertInto(menu, static_cast<UINT>(GetMenuItemCount(menu)),
                         Id(TrayMenuItem::RunWhen));
  AppendText(menu, TrayMenuItem::Schedules, ("Schedules" + MenuEllipsis()).c_str());
  AppendText(menu, TrayMenuItem::Warn, "Warn before timed action");
  AppendText(menu, TrayMenuItem::ForceTerminate, "Force terminate");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);  // N2
  AppendText(menu, TrayMenuItem::ShowSettings, "Show settings");
  AppendText(menu, TrayMenuItem::Exit, "Exit");
  if (glyphs_->Loaded(0)) {
    // An empty picture of the same size for the other items: Wine sizes a menu by the widest
    // text plus that item's own picture, yet draws every text after the picture column, so a
    // long caption without a picture would be cut.
    for (TrayMenuItem item :
         {TrayMenuItem::RunIn, TrayMenuItem::RunWhen, TrayMenuItem::Schedules, TrayMenuItem::Warn,
          TrayMenuItem::ForceTerminate, TrayMenuItem::ShowSettings, TrayMenuItem::Exit}) {
      SetOwnerDrawnPicture(menu, item, kNoGlyph);
    }
  }
}

void TrayMenu::Prepare(bool suspendAllowed, bool hibernateAllowed, const SettingsFields& fields,
                       const std::string& pendingOneShot, const PolicySettings& policy) {
  // "Cancel (…)" and its separator follow the four times only while a one-shot is pending.
  while (GetMenuItemCount(runIn_) > static_cast<int>(std::size(kOneShotItems))) {
    DeleteMenu(runIn_, GetMenuItemCount(runIn_) - 1, MF_BYPOSITION);
  }
  if (!pendingOneShot.empty()) {
    AppendMenuA(runIn_, MF_SEPARATOR, 0, nullptr);
    AppendText(runIn_, TrayMenuItem::CancelOneShot, CancelOneShotCaption(pendingOneShot).c_str());
  }
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::Suspend),
                 MF_BYCOMMAND | (suspendAllowed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::Hibernate),
                 MF_BYCOMMAND | (hibernateAllowed ? MF_ENABLED : MF_GRAYED));
  // What a policy fixes keeps its mark and cannot be switched.
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::ForceTerminate),
                 MF_BYCOMMAND | (policy.terminate ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::Warn),
                 MF_BYCOMMAND | (policy.warnSeconds ? MF_GRAYED : MF_ENABLED));
  marks_ = MarksFromSettings(fields, marks_);
  ApplyMarks();
}

TrayMenu::~TrayMenu() = default;

void TrayMenu::ApplyMarks() {
  auto check = [this](TrayMenuItem item, bool on) {
    CheckMenuItem(menu_.Get(), Id(item), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  for (const ActionItem& entry : kActionItems)
    check(entry.item, marks_.checkedAction == entry.item);
  check(TrayMenuItem::ForceTerminate, marks_.forceTerminate);
  check(TrayMenuItem::Warn, marks_.warn);
}

bool TrayMenu::MeasureItem(MEASUREITEMSTRUCT& item) const {
  if (item.CtlType != ODT_MENU || !IsOurItem(item.itemID)) return false;
  glyphs_->Measure(item);
  return true;
}

bool TrayMenu::DrawItem(const DRAWITEMSTRUCT& item) const {
  if (item.CtlType != ODT_MENU || !IsOurItem(item.itemID)) return false;
  glyphs_->Draw(item, item.itemData);
  return true;
}

bool TrayMenu::IsEnabled(TrayMenuItem item) const {
  const UINT state = GetMenuState(menu_.Get(), Id(item), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

std::optional<TrayMenuItem> TrayMenu::Track(HWND owner, POINT screenPoint) const {
  // The menu closes when the user clicks elsewhere only if its owner is the foreground window.
  SetForegroundWindow(owner);
  // TPM_RETURNCMD: the chosen item runs after the menu has closed, not from inside its loop.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu_.Get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     screenPoint.x, screenPoint.y, 0, owner, nullptr));
  // Without a message posted to the owner, a menu opened from a notification icon does not
  // close reliably the second time it is shown (documented for TrackPopupMenu).
  PostMessageA(owner, WM_NULL, 0, 0);
  if (!IsOurItem(chosen) || chosen == Id(TrayMenuItem::RunIn) ||
      chosen == Id(TrayMenuItem::RunWhen)) {
    return std::nullopt;
  }
  return static_cast<TrayMenuItem>(chosen);
}

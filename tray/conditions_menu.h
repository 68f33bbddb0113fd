// The tray menu's "Run action when…" submenu: "Idle for 15 / 30 / 60 / 120 minutes", "A program
// ends…", "The machine is quiet", and "Cancel (…)" while a condition is pending.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/run_condition.h"

// "…" in the ANSI code page the menus are shown in, or "..." where it has none.
std::string MenuEllipsis();

class ConditionsMenu {
 public:
  // The command ids of the submenu's items: `firstId` + the choice's place; "Cancel (…)" has
  // `cancelId`.
  ConditionsMenu(UINT firstId, UINT cancelId);
  ConditionsMenu(const ConditionsMenu&) = delete;
  ConditionsMenu& operator=(const ConditionsMenu&) = delete;
  // Destroys the submenu unless a parent menu took it.
  ~ConditionsMenu();

  // Inserts the item "Run action when…" with the submenu before `position` of `parent`; from
  // then on `parent` owns the submenu, and this object must not outlive it.
  void InsertInto(HMENU parent, UINT position, UINT itemId);

  // Marks the pending condition (null for none) and adds "Cancel (`pendingText`)" for it;
  // greys "The machine is quiet" unless `quietAvailable`.
  void Prepare(const RunCondition* pending, bool quietAvailable, const std::string& pendingText);

  // The choice of a command id, or nothing for an id that is not one of the six.
  std::optional<ConditionChoice> ChoiceOf(UINT id) const;

  HMENU Handle() const { return menu_; }

 private:
  UINT firstId_, cancelId_;
  HMENU menu_ = nullptr;
  bool handedOver_ = false;  // a parent menu owns menu_
};

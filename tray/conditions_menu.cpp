/*
 * Builds the "Run action when…" popup submenu, refills it before each opening and maps its command
 * ids back to choices. The constructor creates the popup and fills it with no pending condition.
 * Prepare rebuilds the items from ConditionMenuEntries. InsertInto hands the popup to a parent
 * menu, after which the destructor leaves it alone.
 */
#include "tray/conditions_menu.h"

#include "core/timed_action_plan.h"

namespace {

// How many ids from firstId_ upward ChoiceOf maps back; with firstId_ 100 these are 100 to 105.
constexpr int kChoiceCount = 6;

}  // namespace

std::string MenuEllipsis() {
  const wchar_t ellipsis[] = {0x2026, 0};
  char text[8] = {};
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, 0, ellipsis, 1, text, sizeof text - 1, nullptr, &usedDefault);
  // usedDefault is set when the ANSI code page has no ellipsis character, so the ASCII fallback is
  // used instead.
  if (length <= 0 || usedDefault) return "...";
  return std::string(text, static_cast<size_t>(length));
}

ConditionsMenu::ConditionsMenu(UINT firstId, UINT cancelId)
    : firstId_(firstId), cancelId_(cancelId), menu_(CreatePopupMenu()) {
  Prepare(nullptr, true, std::string());
}

ConditionsMenu::~ConditionsMenu() {
  if (menu_ && !handedOver_) DestroyMenu(menu_);
}

void ConditionsMenu::InsertInto(HMENU parent, UINT position, UINT itemId) {
  const std::string caption = "Run action when" + MenuEllipsis();
  MENUITEMINFOA item{};
  item.cbSize = sizeof(item);
  item.fMask = MIIM_SUBMENU | MIIM_ID | MIIM_STRING;
  item.wID = itemId;
  item.hSubMenu = menu_;
  item.dwTypeData = const_cast<char*>(caption.c_str());
  // On success the parent destroys the submenu with itself.
  if (InsertMenuItemA(parent, position, TRUE, &item)) handedOver_ = true;
}

void ConditionsMenu::Prepare(const RunCondition* pending, bool quietAvailable,
                             const std::string& pendingText) {
  while (GetMenuItemCount(menu_) > 0) DeleteMenu(menu_, 0, MF_BYPOSITION);
  for (const ConditionMenuEntry& entry :
       ConditionMenuEntries(pending, quietAvailable, MenuEllipsis())) {
    UINT flags = MF_STRING;
    if (entry.checked) flags |= MF_CHECKED;
    if (!entry.enabled) flags |= MF_GRAYED;
    AppendMenuA(menu_, flags, firstId_ + static_cast<UINT>(entry.choice), entry.caption.c_str());
  }
  if (pending) {
    AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu_, MF_STRING, cancelId_, CancelOneShotCaption(pendingText).c_str());
  }
}

std::optional<ConditionChoice> ConditionsMenu::ChoiceOf(UINT id) const {
  // With firstId_ 100, id 103 gives choice 3, and both 99 and 106 give nothing.
  if (id < firstId_ || id >= firstId_ + kChoiceCount) return std::nullopt;
  return static_cast<ConditionChoice>(id - firstId_);
}

/*
 * Shows a popup that lists the running programs, narrows them by typed text and hands the chosen
 * one to a callback. Show reads the programs through listPrograms_ into programs_. Refill filters
 * them into rows_ and copies rows_ into the list view in order, so a list index is also a rows_
 * index. Watch, Enter and a double-click all go through ChooseSelected, which hides the window
 * before calling onChosen_. Closing only hides the window, so the same window serves every later
 * Show.
 */
#include "tray/program_picker_window.h"

#include <commctrl.h>

#include <string>

#include "core/run_condition.h"
#include "resources/program_picker_layout.h"
#include "tray/control_table.h"
#include "tray/list_view.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kPickerClass[] = "DuskwatchProgramPicker";

// The ids count up from 300, so kIdFilter is 301 and kIdCancel is 305; kIdWatch is also the
// default button that DM_GETDEFID reports.
enum ControlId : int {
  kIdFilterLabel = 300,
  kIdFilter,
  kIdList,
  kIdRefresh,
  kIdWatch,
  kIdCancel,
};

}  // namespace

ProgramPickerWindow::ProgramPickerWindow(Application& application,
                                         std::function<std::vector<RunningProgram>()> listPrograms,
                                         std::function<void(const RunningProgram&)> onChosen)
    : application_(application),
      listPrograms_(std::move(listPrograms)),
      onChosen_(std::move(onChosen)),
      dpi_(ScreenDpi()),
      font_(MessageFont()) {
  RegisterCommonControls(ICC_LISTVIEW_CLASSES);
  // `this` becomes the creation parameter that OwnedWindowProc stores; until Reset fills window_,
  // messages get the default handling.
  window_.Reset(application.CreateOwnedWindow(
      kPickerClass, OwnedWindowProc<ProgramPickerWindow>, kPickerCaption,
      WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTROLPARENT,
      ScaleForDpi(kPickerClientWidth, dpi_), ScaleForDpi(kPickerClientHeight, dpi_), this));
  // If creation failed there are no controls, Show and Hide do nothing and Shown is false.
  if (window_) CreateControls();
}

ProgramPickerWindow::~ProgramPickerWindow() {
  if (!window_) return;
  // Clearing the user data first makes OwnedWindowProc give the destroy messages the default
  // handling rather than pass them to this object while it is being destroyed.
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void ProgramPickerWindow::CreateControls() {
  auto make = [this](DWORD exStyle, const char* windowClass, const char* text, DWORD style,
                     const LayoutRect& place, int id) {
    const LayoutRect at = ScaleLayout(place, dpi_);
    HWND control = CreateWindowExA(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style,
                                   at.left, at.top, at.width, at.height, window_.Get(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   application_.Instance(), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    return control;
  };
  // In tab order: the filter first, so the user can type at once.
  make(0, "STATIC", kPickerFilterCaption, SS_LEFT, kPickerFilterLabel, kIdFilterLabel);
  filter_ = make(WS_EX_CLIENTEDGE, "EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                 kPickerFilter, kIdFilter);
  list_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
               LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, kPickerList, kIdList);
  SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  AddListColumn(list_, 0, kPickerNameColumn, ScaleForDpi(kPickerNameWidth, dpi_));
  AddListColumn(list_, 1, kPickerPidColumn, ScaleForDpi(kPickerPidWidth, dpi_));
  AddListColumn(list_, 2, kPickerTitleColumn, ScaleForDpi(kPickerTitleWidth, dpi_));
  make(0, "BUTTON", kPickerRefreshCaption, BS_PUSHBUTTON | WS_TABSTOP, kPickerRefresh, kIdRefresh);
  watch_ =
      make(0, "BUTTON", kPickerWatchCaption, BS_DEFPUSHBUTTON | WS_TABSTOP, kPickerWatch, kIdWatch);
  make(0, "BUTTON", kPickerCancelCaption, BS_PUSHBUTTON | WS_TABSTOP, kPickerCancel, kIdCancel);
}

void ProgramPickerWindow::Show() {
  HWND window = window_.Get();
  if (!window) return;
  // Clearing the filter sends EN_CHANGE, which refills from the old programs_; Refresh then reads
  // the programs again and refills once more.
  SetWindowTextA(filter_, "");
  Refresh();
  // Only a hidden window is recentred, so showing it again while it is up keeps the place the user
  // moved it to.
  if (!Shown()) {
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
      // Without a work area, the whole primary screen is used.
      work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // With a work area 1920 wide and a window 600 wide, the left edge is (1920 - 600) / 2 = 660.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(filter_);
}

void ProgramPickerWindow::Hide() {
  if (window_) ShowWindow(window_.Get(), SW_HIDE);
}

bool ProgramPickerWindow::Shown() const { return window_ && IsWindowVisible(window_.Get()); }

void ProgramPickerWindow::SetFilter(const std::string& text) {
  // EN_CHANGE refills the list.
  SetWindowTextA(filter_, text.c_str());
}

bool ProgramPickerWindow::ChooseRow(size_t index) {
  if (index >= rows_.size()) return false;
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The list row index equals the rows_ index, because Refill inserts rows_ in order.
  SendMessageA(list_, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
  ChooseSelected();
  return true;
}

void ProgramPickerWindow::Refresh() {
  programs_ = listPrograms_ ? listPrograms_() : std::vector<RunningProgram>{};
  Refill();
}

void ProgramPickerWindow::Refill() {
  // Filter text past 255 characters is cut off.
  char filter[256] = {};
  GetWindowTextA(filter_, filter, sizeof filter);
  rows_ = FilterPrograms(programs_, filter);
  // Redrawing stays off while the list is emptied and rebuilt, so the list repaints once at the
  // end.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < rows_.size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<char*>(rows_[i].name.c_str());
    const int row =
        static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    SetListCell(list_, row, 1, std::to_string(rows_[i].pid));
    SetListCell(list_, row, 2, rows_[i].title);
  }
  // The first row starts selected, so Enter or Watch picks it without a click.
  if (!rows_.empty()) {
    LVITEMA first{};
    first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    first.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  // With no rows there is nothing to watch, so the default button is disabled.
  EnableWindow(watch_, !rows_.empty());
}

void ProgramPickerWindow::ChooseSelected() {
  const LRESULT selected =
      SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0));
  if (selected < 0 || static_cast<size_t>(selected) >= rows_.size()) return;
  // A copy, so the value handed to onChosen_ stays valid even if the callback changes rows_.
  const RunningProgram chosen = rows_[static_cast<size_t>(selected)];
  Hide();
  if (onChosen_) onChosen_(chosen);
}

LRESULT ProgramPickerWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case DM_GETDEFID:
      // Asked by the dialog keys when Enter is pressed.
      return MAKELRESULT(kIdWatch, DC_HASDEFID);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdFilter:
          if (HIWORD(wParam) == EN_CHANGE) Refill();
          break;
        case kIdRefresh:
          Refresh();
          break;
        case kIdWatch:
          ChooseSelected();
          break;
        case kIdCancel:
        case IDCANCEL:  // Esc
          Hide();
          break;
        default:
          break;
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == kIdList && header->code == NM_DBLCLK) ChooseSelected();
      return 0;
    }
    case WM_ACTIVATE:
      // Tab, Enter and Esc work as in a dialog while the window is active.
      if (LOWORD(wParam) != WA_INACTIVE) {
        application_.SetDialogWindow(window);
        // Each activation puts the caret back in the filter box.
        SetFocus(filter_);
      }
      return 0;
    case WM_CLOSE:
      // The window is hidden, not destroyed, so the next Show can use it again.
      Hide();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

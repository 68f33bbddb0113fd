// How a window's controls are described in the layout files: position and size at 96 pixels
// per inch, kind, caption and hint. The windows create their controls from such tables.
#pragma once

struct LayoutRect {
  int left, top, width, height;
};

enum class ControlKind {
  PushButton,
  DefaultPushButton,  // the button Enter presses
  CheckBox,           // ticked and cleared by the user's click
  GroupBox,
  RadioButton,  // one of a group: selecting it deselects the others
  TimePicker,   // time of day with spin arrows
  Icon,         // the program's logo
  Label,        // navy text sized to itself
  Text,         // text of a fixed size, wrapped onto its lines
  ProgressBar,
  ListView,      // report-style list with a header, one row selected at a time
  DropDownList,  // a choice from a list that drops down; the height includes the open list
  NumberEdit,    // a field that takes digits only
  FieldLabel,    // the caption before a field: its mnemonic moves to the field that follows
};

struct ControlEntry {
  int id;
  ControlKind kind;
  const char* caption;
  const char* hint;  // shown over the control; nullptr for none
  LayoutRect place;
  const LayoutRect* origin;  // the group box that `place` counts from; nullptr: the window
  bool startsGroup;          // first control of a group: tab stop and arrow-key group
  bool bold;
};

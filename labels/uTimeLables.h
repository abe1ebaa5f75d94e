#pragma once
// The time labels of a record as its document and its window offer them, and the command that adds one.

class QWidget;
class TComTrade;
class TTimeLableList;
class TfrmMain;
class TfrmOscil;

// The document's label list, created once the record is shown: owned by the document, placed in
// TimeLabelParent (the window's time label panel) and bound to the record's time axis and channel lists.
// A second call returns the list already there.
TTimeLableList* CreateTimeLables(TComTrade& ComTrade, QWidget* TimeLabelParent);
// A new label for the record; nothing before the list exists.
void AddTimeLable(TComTrade& ComTrade);
// The window's command: shows the time label panel and sizes it to the labels.
void AddTimeLabel(TfrmOscil& Oscil);
// The document's label list, or nullptr before it is created.
TTimeLableList* TimeLables(const TComTrade* ComTrade);

// Enables "Временная метка" and follows every oscillogram window the main window creates: its label list
// appears when the record is shown, the labels' cursors follow the record's cursor and their strips its
// visible time window.
void InstallTimeLables(TfrmMain& Main);

#pragma once
// "О программе": the program's version, the Qt it runs on and the licences.

#include <QDialog>

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* Parent = nullptr);
};

// Shows the box over Parent without blocking it (a second call raises the one already open), so nothing
// waits on a box that only informs.
void ShowAbout(QWidget* Parent);

#pragma once
// "О программе": the program's version, the Qt it runs on and the licences.

#include <QDialog>

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* Parent = nullptr);
};

#pragma once
// The characteristic window: a distance-protection characteristic (circle, ellipse or polygon) and a table
// of the user's points, drawn on the phasor diagram that owns the window.

#include "uOZ_DZCore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class TFormStorage;
class TfrmRoundOscil;

// Asks for the points file to write (Save) or to read; an empty name means cancelled. Tests replace it.
using TPointsFileDialogFunc = std::function<QString(QWidget* Parent, bool Save)>;
TPointsFileDialogFunc& PointsFileDialogSeam();

class TfrmOZ_DZ : public QWidget {
    Q_OBJECT

public:
    // AOwner must be the phasor diagram the characteristic is drawn on; anything else raises "Owner must be
    // TfrmRoundOscil". Restores the type, Zср and the placement kept under "frmOZ_DZ".
    explicit TfrmOZ_DZ(QObject* AOwner);
    // Empties the diagram's outline and clears its reference to this window; the characteristic stays.
    ~TfrmOZ_DZ() override;

    TfrmRoundOscil* Owner() const { return fOwner; }

    TOZ_DZTable* tbl;
    QTableView* grdPoints;
    QToolButton *btnFirst, *btnLast, *btnInsert, *btnDelete, *btnPost, *btnCancel, *btnRefresh;
    QPushButton* btnLoad;
    QPushButton* btnSavePoints;
    QComboBox* cbbType;
    QWidget* pnlRound;
    QWidget* pnlPoligon;
    QWidget* pnlEllipse;
    QDoubleSpinBox* seZWork;
    QDoubleSpinBox* seFMch;
    QDoubleSpinBox* seK;
    QDoubleSpinBox* seRpr;
    QDoubleSpinBox* seFpr;
    QDoubleSpinBox* seXy;
    // Why the last change of a parameter drew nothing, in red under the parameters; hidden when it drew.
    QLabel* lblError;
    QPushButton* btnOk;
    TFormStorage* FrmStoreg;

    TOZ_DZParams Params() const;

    // "Применить": computes the chosen characteristic and draws it on the diagram; a parameter set that
    // divides by zero ends in the error box, keeping the points drawn before it.
    void btnOkClick();
    // A parameter changed: the characteristic is drawn anew when it can be computed; otherwise the drawing
    // stays as it was and the reason shows under the parameters, so typing goes on undisturbed.
    void seChange();
    void cbbTypeChange();
    void tblAfterPost();
    void tblAfterRefresh();
    void btnSavePointsClick();
    void btnLoadClick();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    static QWidget* CheckOwner(QObject* AOwner);
    // Computes and draws; Confirmed: "Применить" (a failure draws what was computed and shows the box).
    void Apply(bool Confirmed);
    void DrawOutline();
    QDoubleSpinBox* MakeSpin(const QString& Name, double Step);
    void NavigateTo(int Row);

    QPointer<TfrmRoundOscil> fOwner;
    // Values restored from the settings do not redraw.
    bool fRestoring = false;
    bool fStored = false;
};

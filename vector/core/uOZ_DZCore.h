#pragma once
// The distance-protection characteristic without widgets: the points of a circle, an ellipse or a polygon
// in the impedance plane (R along x, X along y), the scale they need, and the table of the user's own
// points with its JSON file. The characteristic window and wavelook-cli zone both go through these.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// Item indexes of the type list, in its order.
enum TOZ_DZType { otCircle = 0, otEllipse = 1, otPoligon = 2 };

struct TOZ_DZParams {
    // A TOZ_DZType, or -1 when no type is chosen.
    int Type = -1;
    double ZWork = 0.0; // Zср: radius of the circle, main axis of the ellipse
    double FMch = 0.0;  // Фмч: direction of the ellipse's main axis, degrees
    double K = 0.0;     // cross axis / main axis of the ellipse
    double Rpr = 0.0;   // Rпр: resistive reach of the polygon
    double Fpr = 0.0;   // Фпр: slope of the polygon's right edge, degrees
    double Xy = 0.0;    // reactive reach of the polygon
};

// Directions in degrees of the polygon's corners: top right (e), top left (d), bottom left (b), bottom
// right (a), and where the right line crosses the left one (c).
struct TPoligonAngles {
    double e = 0.0, d = 0.0, b = 0.0, a = 0.0, c = 0.0;
};

// Steps of the characteristic: angles 0.0, 0.1, ... 359.0 degrees.
constexpr int OZ_DZSteps = 3591;
// The release boundary is the characteristic enlarged by this factor.
constexpr double OZ_DZReleaseFactor = 1.05;

// Raises the floating-point error of a division by zero (or 0/0) or an overflow.
TPoligonAngles PoligonAngles(const TOZ_DZParams& Params);
// Radius of the characteristic along the ray at angle L degrees (Angles only for the polygon).
double OZ_DZRadius(const TOZ_DZParams& Params, const TPoligonAngles& Angles, double L);

struct TOZ_DZPoints {
    std::vector<QPointF> Points;  // the characteristic, in the order of the angles
    std::vector<QPointF> Release; // the release boundary
    // √(Xmax² + Ymax²) over Points; set once every point is computed.
    std::optional<double> Scale;
};

// Computes the chosen characteristic into Out, point by point. A parameter set for which a formula divides
// by zero or overflows raises the floating-point error; Out then keeps the points computed before it. No
// type chosen: no points and no scale.
void ApplyOZ_DZ(const TOZ_DZParams& Params, TOZ_DZPoints& Out);

// One row of the points table.
struct TOZ_DZPoint {
    int Id = 0;
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TOZ_DZPoint&) const = default;
};

// The points table: columns Id ("№", numbered by the table), X and Y, rows kept in descending Id. It edits
// like a data set: a change of a cell opens an edit of that row, Insert opens a new row, Post keeps the
// open row and Cancel drops it; only Post and Refresh announce themselves (AfterPost, AfterRefresh).
class TOZ_DZTable : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TState { dsBrowse, dsEdit, dsInsert };

    explicit TOZ_DZTable(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // X and Y take numbers (a text with the locale's or a "." separator); opens an edit of the row, posting
    // an open edit of another row first.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;

    TState State() const { return fState; }
    // The row being edited or inserted, -1 in browse state.
    int EditRow() const;
    const std::vector<TOZ_DZPoint>& Rows() const { return fRows; }

    // Posts an open row, then opens a new row (0, 0) with the next Id; returns its row (the top one).
    int Insert();
    // Keeps the open row and announces AfterPost; nothing in browse state.
    void Post();
    // Drops the open row: an inserted one goes, an edited one gets its values back.
    void Cancel();
    // Removes a row (an open edit of it is dropped first; another open row is posted first).
    void Delete(int Row);
    // Posts an open row and announces AfterRefresh.
    void Refresh();
    // Replaces every row (sorted into descending Id); the next new row gets the next higher Id.
    void SetRows(std::vector<TOZ_DZPoint> Rows);

    // The outline: every row in table order, then the first row again; (0, 0) alone for an empty table.
    std::vector<QPointF> Outline() const;

    // The table as JSON: {"columns": ["Id", "X", "Y"], "rows": [[Id, X, Y], ...]}.
    QByteArray ToJson() const;
    // Rows from such a text; raises Exception with a Russian message naming FileName when it does not parse
    // or has other columns, bad values or a repeated Id.
    static std::vector<TOZ_DZPoint> RowsFromJson(const QByteArray& Json, const QString& FileName);
    // Writes the table through a temporary file; raises Exception when it cannot.
    void SaveToFile(const QString& FileName) const;
    // Replaces the rows by the file's; on any failure raises Exception and leaves the table as it was.
    void LoadFromFile(const QString& FileName);

Q_SIGNALS:
    void AfterPost();
    void AfterRefresh();

private:
    void CloseEdit();

    std::vector<TOZ_DZPoint> fRows;
    int fNextId = 1;
    TState fState = dsBrowse;
    int fEditId = 0;
    TOZ_DZPoint fOriginal;
};

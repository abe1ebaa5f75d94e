/*
 * Builds a characteristic curve shaped as a circle, an ellipse or a polygon, with one point per
 * tenth of a degree. Each point comes from casting a ray from the origin and computing the radius
 * where it meets the shape; a release curve lies at a fixed multiple of that radius, and the scale
 * comes from the largest x and y. Every arithmetic step goes through Checked or Div, so a zero
 * divisor or an overflow throws Exception and leaves only the points already pushed. TOZ_DZTable
 * is a Qt table model of hand-typed (Id, X, Y) points, newest on top, with at most one open edit
 * or insert, which Post closes and Cancel undoes. The table saves to a JSON file and loads from
 * one, and a load checks the whole file before any row is replaced.
 */
#include "uOZ_DZCore.h"

#include "uCmplx.h"
#include "uFileRead.h"
#include "uFormat.h"
#include "uGlobal.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// A points file is a few rows typed by hand; anything far larger is not one.
constexpr qint64 MaxPointsFileSize = 64 * 1024 * 1024;

[[noreturn]] void RaiseZeroDivide() {
    throw Exception(QStringLiteral("Ошибка вычисления характеристики: деление на ноль."));
}

[[noreturn]] void RaiseOverflow() {
    throw Exception(QStringLiteral("Ошибка вычисления характеристики: переполнение."));
}

// Every result is checked, so no infinite or undefined number reaches a point.
double Checked(double Value) {
    if (std::isnan(Value)) RaiseZeroDivide(); // only 0/0 and its kin produce one here
    if (std::isinf(Value)) RaiseOverflow();
    return Value;
}

double Div(double A, double B) {
    // B is checked first because a nonzero A over zero gives an infinity, which Checked would
    // report as an overflow rather than a division by zero.
    if (B == 0) RaiseZeroDivide();
    return Checked(A / B);
}

double Deg(double Radians) {
    return Radians * RadToDeg;
}

double Tan(double Degrees) {
    return Checked(std::tan(Degrees * DegToRad));
}

QString Quoted(const QString& FileName) {
    return QStringLiteral("«") + FileName + QStringLiteral("»");
}

[[noreturn]] void RaiseNotPointsFile(const QString& FileName, const QString& Reason) {
    throw Exception(QStringLiteral("Файл ") + Quoted(FileName) +
                    QStringLiteral(" не является файлом точек характеристики: ") + Reason);
}

// Numeric variants are taken as they are. Anything else is read as trimmed text, first in the
// default locale and then in the C locale, so 1,5 under a comma locale and 1.5 are both accepted;
// infinite and undefined results are refused in both paths.
bool ParseNumber(const QVariant& Value, double& Number) {
    if (Value.typeId() == QMetaType::Double || Value.typeId() == QMetaType::Int ||
        Value.typeId() == QMetaType::LongLong) {
        Number = Value.toDouble();
        return std::isfinite(Number);
    }
    const QString text = Value.toString().trimmed();
    bool ok = false;
    Number = QLocale().toDouble(text, &ok);
    if (!ok) Number = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(Number);
}

} // namespace

// Gives the angles in degrees where the ray passes from one side to the next. e is the corner of
// the slanted right line and the top y = Xy, d the corner of the top and the left x = −Rpr/2, and
// b the corner of the left and the bottom y = −Xy. a is the corner of the bottom and the right
// line, and c is where the left line meets the right one.
TPoligonAngles PoligonAngles(const TOZ_DZParams& P) {
    TPoligonAngles g;
    const double tanF = Tan(P.Fpr);
    // dR is how far the right line, through (Rpr, 0) at slope tan Fpr, moves along x between y = 0
    // and y = Xy; for Fpr outside 0..90 it is taken as 0.
    const double dR = (P.Fpr > 0 && P.Fpr < 90) ? Div(P.Xy, tanF) : 0.0;
    const double reach = Checked(P.Rpr + dR);
    g.e = reach != 0 ? Deg(std::atan(Div(P.Xy, reach))) : 0.0;
    g.d = P.Xy != 0 ? Deg(std::atan(Div(P.Rpr, Checked(2 * P.Xy)))) + 90 : 90.0;
    g.b = 360 - g.d;
    // q is the x at which the right line meets y = −Xy, and its sign decides on which side of 270°
    // the corner a lies.
    const double q = Checked(P.Rpr - dR);
    if (q > 0)
        g.a = Deg(std::atan(Div(q, P.Xy))) + 270;
    else if (q < 0)
        g.a = 270 - Deg(std::atan(std::fabs(Div(q, P.Xy))));
    else
        g.a = 270;
    // Setting x = −Rpr/2 in the right line gives y = −1.5·Rpr·tan Fpr, so c does not depend on
    // Rpr. c is computed even when there is a bottom edge, so with Fpr = 0 the method throws here
    // at the latest.
    g.c = Deg(std::atan(Div(-1, Checked(3 * tanF)))) + 270;
    return g;
}

// Returns the distance from the origin to the boundary along the ray at L degrees, which
// ApplyOZ_DZ turns into a point.
double OZ_DZRadius(const TOZ_DZParams& P, const TPoligonAngles& G, double L) {
    switch (P.Type) {
    case otCircle:
        return P.ZWork;
    case otEllipse: {
        // h = ZWork·cos φ / (cos²φ + sin²φ/K²), with φ measured from the axis FMch, traces a curve
        // through the origin. With K = 0 the divisor K² is zero, so the first ray already throws.
        const double phi = (L - P.FMch) * DegToRad;
        const double c = std::cos(phi), s = std::sin(phi);
        const double D = Checked(c * c + Div(s * s, Checked(P.K * P.K)));
        const double h = Div(Checked(P.ZWork * c), D);
        // A negative h means the ray points away from the curve, so it is clipped to 0 and the
        // point lands on the origin.
        return h < 0 ? 0.0 : h;
    }
    case otPoligon: {
        const double l = L * DegToRad;
        // The ray's range picks the side. [e, d) is the top line. After that come the left line up
        // to b and the bottom line up to a, or, when b ≥ a, the left line up to c. Every other
        // angle falls on the right line.
        if (G.e <= L && L < G.d) return Div(P.Xy, std::sin(l));
        if (G.b < G.a) {
            if (G.d <= L && L < G.b) return std::fabs(Div(P.Rpr, 2 * std::cos((180 - L) * DegToRad)));
            if (G.b <= L && L < G.a) return std::fabs(Div(P.Xy, std::sin(l)));
        } else if (G.d <= L && L < G.c) {
            return std::fabs(Div(P.Rpr, 2 * std::cos((180 - L) * DegToRad)));
        }
        const double tanF = Tan(P.Fpr);
        // Solving r·sin l = tan Fpr·(r·cos l − Rpr) for r gives the radius on the right line.
        return Div(Checked(P.Rpr * tanF), Checked(std::cos(l) * tanF - std::sin(l)));
    }
    default:
        return 0.0;
    }
}

void ApplyOZ_DZ(const TOZ_DZParams& Params, TOZ_DZPoints& Out) {
    // Out is cleared first, so after a throw it holds only this call's points; an unknown type
    // returns with empty output and no scale.
    Out.Points.clear();
    Out.Release.clear();
    Out.Scale.reset();
    if (Params.Type != otCircle && Params.Type != otEllipse && Params.Type != otPoligon) return;
    Out.Points.reserve(OZ_DZSteps);
    Out.Release.reserve(OZ_DZSteps);
    const TPoligonAngles angles = Params.Type == otPoligon ? PoligonAngles(Params) : TPoligonAngles();
    for (int i = 0; i < OZ_DZSteps; ++i) {
        const double l = i / 10.0;
        const double h = OZ_DZRadius(Params, angles, l);
        const double c = std::cos(l * DegToRad), s = std::sin(l * DegToRad);
        const QPointF point(Checked(h * c), Checked(h * s));
        // The point and its release are both computed before either is pushed, so an overflow in
        // the release leaves Points and Release the same length.
        const double hOff = Checked(OZ_DZReleaseFactor * h);
        const QPointF release(Checked(hOff * c), Checked(hOff * s));
        Out.Points.push_back(point);
        Out.Release.push_back(release);
    }
    // The scale is the length of (largest x, largest y), which may come from different points: a
    // circle of radius 10 gives √200.
    double xMax = Out.Points.front().x(), yMax = Out.Points.front().y();
    for (const QPointF& p : Out.Points) {
        xMax = std::max(xMax, p.x());
        yMax = std::max(yMax, p.y());
    }
    Out.Scale = Checked(std::sqrt(Checked(Checked(xMax * xMax) + Checked(yMax * yMax))));
}

// ---------------------------------------------------------------------------------------------------------
TOZ_DZTable::TOZ_DZTable(QObject* Parent) : QAbstractTableModel(Parent) {
}

int TOZ_DZTable::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TOZ_DZTable::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : 3;
}

QVariant TOZ_DZTable::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= 3) return {};
    const TOZ_DZPoint& p = fRows[static_cast<size_t>(Index.row())];
    if (Role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
    switch (Index.column()) {
    case 0:
        return p.Id;
    case 1:
        return FloatToStr(p.X);
    default:
        return FloatToStr(p.Y);
    }
}

QVariant TOZ_DZTable::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Vertical) return {};
    switch (Section) {
    case 0:
        return QStringLiteral("№");
    case 1:
        return QStringLiteral("X");
    case 2:
        return QStringLiteral("Y");
    default:
        return {};
    }
}

Qt::ItemFlags TOZ_DZTable::flags(const QModelIndex& Index) const {
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (Index.column() > 0) f |= Qt::ItemIsEditable;
    return f;
}

// The open row is found by Id rather than kept as a position, because inserts at the top move the
// rows below.
int TOZ_DZTable::EditRow() const {
    if (fState == dsBrowse) return -1;
    for (size_t i = 0; i < fRows.size(); ++i)
        if (fRows[i].Id == fEditId) return static_cast<int>(i);
    return -1;
}

// A value that fails to parse returns false without opening or closing an edit. Editing another
// row posts the open one first, and the first change to a browse row copies it to fOriginal for
// Cancel. An inserted row stays in dsInsert while it is edited, so Cancel still removes it.
bool TOZ_DZTable::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (Role != Qt::EditRole || !Index.isValid() || Index.column() < 1 || Index.column() > 2 ||
        Index.row() >= rowCount())
        return false;
    double number = 0.0;
    if (!ParseNumber(Value, number)) return false;
    const int id = fRows[static_cast<size_t>(Index.row())].Id;
    if (fState != dsBrowse && id != fEditId) Post();
    // Posting keeps the order, so the row is where it was.
    const int row = Index.row();
    TOZ_DZPoint& p = fRows[static_cast<size_t>(row)];
    if (fState == dsBrowse) {
        fState = dsEdit;
        fEditId = p.Id;
        fOriginal = p;
    }
    (Index.column() == 1 ? p.X : p.Y) = number;
    Q_EMIT dataChanged(index(row, 0), index(row, 2));
    return true;
}

int TOZ_DZTable::Insert() {
    // Any open edit is posted first. The new row goes to position 0 with zeros and the next Id,
    // and stays open in dsInsert until Post or Cancel. Renumbering turns Ids 2147483646 and 5 into
    // 2 and 1, and the new row then takes 3.
    Post();
    // A file may hold the largest number there is: before the numbers run out, the rows are numbered
    // afresh from 1 in their order, so every new row still gets a number above the others.
    if (fNextId == std::numeric_limits<int>::max()) {
        int id = static_cast<int>(fRows.size());
        for (TOZ_DZPoint& p : fRows) p.Id = id--;
        fNextId = static_cast<int>(fRows.size()) + 1;
        if (!fRows.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
    }
    const int id = fNextId++;
    beginInsertRows(QModelIndex(), 0, 0);
    fRows.insert(fRows.begin(), TOZ_DZPoint{id, 0.0, 0.0});
    endInsertRows();
    fState = dsInsert;
    fEditId = id;
    return 0;
}

void TOZ_DZTable::CloseEdit() {
    fState = dsBrowse;
    fEditId = 0;
}

void TOZ_DZTable::Post() {
    // Edits are written into fRows as they come, so posting only closes the edit and emits
    // AfterPost; with nothing open, no signal is sent.
    if (fState == dsBrowse) return;
    CloseEdit();
    Q_EMIT AfterPost();
}

void TOZ_DZTable::Cancel() {
    // The row and the state are read before CloseEdit clears them; an open insert is then removed,
    // and an open edit is restored from fOriginal.
    const int row = EditRow();
    const TState state = fState;
    CloseEdit();
    if (row < 0) return;
    if (state == dsInsert) {
        beginRemoveRows(QModelIndex(), row, row);
        fRows.erase(fRows.begin() + row);
        endRemoveRows();
    } else {
        fRows[static_cast<size_t>(row)] = fOriginal;
        Q_EMIT dataChanged(index(row, 0), index(row, 2));
    }
}

void TOZ_DZTable::Delete(int Row) {
    if (Row < 0 || Row >= rowCount()) return;
    // Deleting another row posts the open edit first. Deleting the open row cancels it; for an
    // insert, the cancel has already removed that row, so the method returns instead of erasing a
    // second one.
    if (fState != dsBrowse) {
        const bool open = fRows[static_cast<size_t>(Row)].Id == fEditId;
        const bool inserted = fState == dsInsert;
        if (!open) {
            Post();
        } else {
            Cancel();
            if (inserted) return;
        }
    }
    beginRemoveRows(QModelIndex(), Row, Row);
    fRows.erase(fRows.begin() + Row);
    endRemoveRows();
}

void TOZ_DZTable::Refresh() {
    Post();
    Q_EMIT AfterRefresh();
}

void TOZ_DZTable::SetRows(std::vector<TOZ_DZPoint> Rows) {
    beginResetModel();
    fRows = std::move(Rows);
    // The rows are sorted highest Id first, the order Insert builds, and the next Id follows the
    // first row's; any open edit is dropped.
    std::sort(fRows.begin(), fRows.end(),
              [](const TOZ_DZPoint& L, const TOZ_DZPoint& R) { return L.Id > R.Id; });
    CloseEdit();
    fNextId = fRows.empty() ? 1 : fRows.front().Id + 1;
    endResetModel();
}

// Gives the points in table order, closed by repeating the first one; an empty table gives the
// origin alone.
std::vector<QPointF> TOZ_DZTable::Outline() const {
    std::vector<QPointF> points;
    if (fRows.empty()) {
        points.emplace_back(0.0, 0.0);
        return points;
    }
    points.reserve(fRows.size() + 1);
    for (const TOZ_DZPoint& p : fRows) points.emplace_back(p.X, p.Y);
    points.push_back(points.front());
    return points;
}

QByteArray TOZ_DZTable::ToJson() const {
    QJsonArray rows;
    for (const TOZ_DZPoint& p : fRows) rows.append(QJsonArray{p.Id, p.X, p.Y});
    QJsonObject root;
    root.insert(QStringLiteral("columns"),
                QJsonArray{QStringLiteral("Id"), QStringLiteral("X"), QStringLiteral("Y")});
    root.insert(QStringLiteral("rows"), rows);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The checks run in this order: the parse, the exact columns Id, X, Y, a rows array, then for each
// row three numbers with a whole Id below INT_MAX and finite X and Y, and finally repeated Ids.
// The rows come back in file order, and SetRows sorts them.
std::vector<TOZ_DZPoint> TOZ_DZTable::RowsFromJson(const QByteArray& Json, const QString& FileName) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &error);
    if (error.error != QJsonParseError::NoError)
        RaiseNotPointsFile(FileName, QStringLiteral("текст не в формате JSON (ошибка около знака ") +
                                         QString::number(error.offset + 1) + QStringLiteral(")."));
    const QJsonObject root = doc.object();
    const QJsonArray expected{QStringLiteral("Id"), QStringLiteral("X"), QStringLiteral("Y")};
    // doc.object() is empty for an array, so a top-level array also fails here.
    if (!doc.isObject() || root.value(QStringLiteral("columns")).toArray() != expected)
        RaiseNotPointsFile(FileName, QStringLiteral("нужны столбцы Id, X, Y."));
    if (!root.value(QStringLiteral("rows")).isArray())
        RaiseNotPointsFile(FileName, QStringLiteral("нет строк таблицы."));
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    std::vector<TOZ_DZPoint> result;
    result.reserve(static_cast<size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonArray r = rows[i].toArray();
        const QString where = QStringLiteral("неверные данные в строке ") + QString::number(i + 1) +
                              QStringLiteral(" таблицы.");
        if (!rows[i].isArray() || r.size() != 3 || !r[0].isDouble() || !r[1].isDouble() || !r[2].isDouble())
            RaiseNotPointsFile(FileName, where);
        const double id = r[0].toDouble();
        // The next new row takes the highest Id + 1, which must still fit.
        if (id != std::floor(id) || id < INT_MIN || id >= INT_MAX || !std::isfinite(r[1].toDouble()) ||
            !std::isfinite(r[2].toDouble()))
            RaiseNotPointsFile(FileName, where);
        result.push_back({static_cast<int>(id), r[1].toDouble(), r[2].toDouble()});
    }
    // Sorting a copy of the Ids puts any repeats next to each other, and the smallest repeated Id
    // is the one named.
    std::vector<int> ids;
    ids.reserve(result.size());
    for (const TOZ_DZPoint& p : result) ids.push_back(p.Id);
    std::sort(ids.begin(), ids.end());
    if (const auto twice = std::adjacent_find(ids.begin(), ids.end()); twice != ids.end())
        RaiseNotPointsFile(FileName, QStringLiteral("номер ") + QString::number(*twice) +
                                         QStringLiteral(" встречается дважды."));
    return result;
}

void TOZ_DZTable::SaveToFile(const QString& FileName) const {
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file
    // unchanged.
    QSaveFile file(FileName);
    const QByteArray json = ToJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось сохранить файл ") + Quoted(FileName) +
                        QStringLiteral(": ") + file.errorString());
}

void TOZ_DZTable::LoadFromFile(const QString& FileName) {
    // Only a regular file is read: a FIFO would block the window and a device such as /dev/zero never ends.
    QByteArray json;
    QString reason;
    if (!ReadRegularFile(FileName, MaxPointsFileSize, json, reason)) {
        // A regular file over the size limit gets its own message; every other read failure
        // reports the reader's reason.
        if (IsRegularFile(FileName) && QFileInfo(FileName).size() > MaxPointsFileSize)
            RaiseNotPointsFile(FileName, QStringLiteral("файл слишком велик."));
        throw Exception(QStringLiteral("Не удалось открыть файл ") + Quoted(FileName) + QStringLiteral(": ") +
                        reason);
    }
    // The rows are replaced only after the whole file has parsed, so a bad file leaves the table
    // as it was.
    SetRows(RowsFromJson(json, FileName));
}

#pragma once

#include <memory>
#include <vector>

// Read access to the points of a series. A series draws straight from a source, so a long channel kept in
// external columns (a document's column store) is shown without being copied into the chart.
class TSeriesSource {
public:
    virtual ~TSeriesSource();

    virtual int Count() const = 0;
    virtual double X(int Index) const = 0;
    virtual double Y(int Index) const = 0;
    // A gap point keeps its values but is never drawn; a line breaks there.
    virtual bool IsNull(int Index) const;
    // True when X never decreases with the index; the series then finds the visible range by binary search.
    virtual bool XSorted() const;
    // Lowest and highest Y of the non-gap points in [From, To); false when there is none. The default goes
    // point by point through Y and IsNull; a source over plain arrays can override it with a tight loop.
    virtual bool MinMaxY(int From, int To, double& Min, double& Max) const;
    // True when MinMaxY costs about the same for any range (the source keeps a range index of its own);
    // otherwise a series that draws many points builds one over the source.
    virtual bool FastMinMaxY() const;
    // Lowest and highest Y of all points, gap points included (NaN left out), when the source knows them
    // without reading every point; false otherwise.
    virtual bool YExtremes(double& Min, double& Max) const;
    // Writes by index; a read-only source refuses with false.
    virtual bool SetX(int Index, double Value);
    virtual bool SetY(int Index, double Value);
};

// The built-in source behind AddXY and AddNullXY.
class TMemorySeriesSource final : public TSeriesSource {
public:
    int Add(double X, double Y, bool Null);
    void Clear();
    void Reserve(int Capacity);

    int Count() const override { return static_cast<int>(fX.size()); }
    double X(int Index) const override { return fX[static_cast<size_t>(Index)]; }
    double Y(int Index) const override { return fY[static_cast<size_t>(Index)]; }
    bool IsNull(int Index) const override { return fNull[static_cast<size_t>(Index)] != 0; }
    bool XSorted() const override { return fSorted; }
    bool MinMaxY(int From, int To, double& Min, double& Max) const override;
    bool SetX(int Index, double Value) override;
    bool SetY(int Index, double Value) override;

private:
    std::vector<double> fX;
    std::vector<double> fY;
    std::vector<unsigned char> fNull;
    int fNullCount = 0;
    // Cleared by the first point that breaks the order; it stays cleared until Clear.
    bool fSorted = true;
};

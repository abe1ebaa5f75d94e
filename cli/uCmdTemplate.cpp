// wavelook-cli template: the record opened with its template file as the program opens it: the saved
// computed charts re-created and the saved visibility applied.

#include "uCliCommon.h"
#include "uStoreViews.h"
#include "uTamplate.h"

namespace {

// Loads the record, applies its template through the same code the program uses, and writes each
// chart's resulting state as JSON.
int Template(const TCliArgs& Args) {
    TCfgFile cfg;
    TSampleStore store;
    LoadRecord(Args, true, cfg, store);
    QString basePath;
    // basePath comes from ChekFile, and the template is opened from it.
    ChekFile(Args.File, basePath);
    TStoreViews views(cfg, store);
    TTamplate tamplate(basePath, Args.Encoding);
    // The template works on the views: both frame lists point into views, and new computed charts
    // are created by views.AddNewChtFrame. All of this is set before ApplyToRecord.
    tamplate.fAFrameList = &views;
    tamplate.fDFrameList = &views.Digital();
    tamplate.fAddNewCht = [&views](const TAnalog& Analog) { return views.AddNewChtFrame(Analog); };
    QStringList messages;
    // Messages are collected in the order reported, and the encoding hint, if any, is appended
    // after them.
    tamplate.OnMessage = [&messages](const TChartMessage& m) { messages.append(m.Text); };
    tamplate.ApplyToRecord();
    if (const QString hint = tamplate.ForeignEncodingHint(); !hint.isEmpty()) messages.append(hint);

    TJsonWriter json;
    json.BeginObject();
    json.BeginArray("analog");
    // Lists every analog view, including computed ones, with its visibility.
    for (int i = 0; i < views.Count(); ++i) {
        json.BeginObject();
        json.String("ch_id", views.Info(i).ch_id);
        json.Bool("visible", views.Visible(i));
        json.Bool("computed", views.IsComputed(i));
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("digital");
    const TDigitalViewList& digital = views.Digital();
    for (int i = 0; i < digital.Count(); ++i) {
        json.BeginObject();
        json.String("ch_id", digital.Name(i));
        json.Bool("visible", digital.Visible(i));
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("computed");
    // One entry per computed chart the template asked for, whether or not it was created, with its
    // point count.
    for (const TStoreViews::TEvaluated& e : views.Evaluated()) {
        json.BeginObject();
        json.String("name", e.Name);
        json.Bool("created", e.Created);
        json.Integer("points", static_cast<std::int64_t>(e.Points));
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("messages");
    // A null key writes each message as a bare array element.
    for (const QString& m : messages) json.String(nullptr, m);
    json.EndArray();
    json.EndObject();
    WriteJson(json);
    return 0;
}

const TCliRegistrar Registrar({.Name = QStringLiteral("template"),
                               .Usage = QStringLiteral("template ФАЙЛ [--encoding windows|cp866]"),
                               .ValueOptions = {},
                               .FlagOptions = {},
                               .TakesFile = true,
                               .Order = 40,
                               .Run = Template});

} // namespace

/*
 * Puts this library's windows and its batch converter behind the interfaces through which the rest
 * of the program asks for them. Small adapter classes turn one call into building a window,
 * setting it up and returning its result; install() registers one object of each. The dialogs
 * block until they are closed, whereas the text window returns at once and reports through a
 * callback.
 */
#include "composition/widgets/Install.h"

#include <QApplication>

#include "common/Provided.h"
#include "composition/CPicFileHangle.h"
#include "composition/widgets/FormPicMulti.h"
#include "composition/widgets/FormPicSelectAlpha.h"
#include "composition/widgets/FormSelectAlpha.h"
#include "composition/widgets/FormSpline.h"
#include "composition/widgets/FormSrfText.h"
#include "drawing/DrawingWindows.h"
#include "viewers/ViewerWindows.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::composition {

namespace {

// The text-on-picture window, modal over the active window; `done` gets the position reached when it closes.
class TextPictureWindows : public workspace::TextPictureWindow {
public:
    void open(const QString& text, const QString& title, qint32 position,
              std::function<void(qint32)> done) override
    {
        auto* w = new FormSrfText(QApplication::activeWindow());
        // Nobody keeps the pointer after open() returns, so the window deletes itself when it is
        // closed.
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->setText(text);
        w->setBookTitle(title);
        w->setCurrTextPos(position);
        // The callback is copied into the handler because open() has long returned when the window
        // closes. An empty one is allowed.
        QObject::connect(w, &FormSrfText::closedAt, w, [done](qint32 reached) {
            if (done)
                done(reached);
        });
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
};

class BatchConverter : public PictureBatchConverter {
public:
    qint32 run(const QString& startFolder, qint32 code, const std::function<void(const QString&)>& showMsg) override
    {
        CPicFileHangle conv;
        conv.showMsg = showMsg;
        return conv.sub_图片批处理(startFolder, CPicFileHangle::folderTitle(code), code);
    }
};

// The multi-picture window, modal over the active window: a library category, or a folder without a book.
class PicMultiWindows : public workspace::MultiPictureWindow {
public:
    QString open(ctreebook* book, const QString& srcPicPath, const QString& firstPicFile) override
    {
        FormPicMulti w(QApplication::activeWindow());
        w.window().setBook(book);
        w.window().setFirstPicFile(firstPicFile);
        w.window().setSrcPicPath(srcPicPath);
        // Book, start file and folder are set before loading, which comes before the dialog runs.
        w.load();
        w.exec();
        const QString shown = w.window().firstPicFile();
        // With no file left to name, the caller gets back the one it passed in.
        return shown.isEmpty() ? firstPicFile : shown;
    }
};

class FilterDialogs : public FilterColourDialog {
public:
    bool edit(qint32, const QString& title, PictureFilterValues& values,
              const std::function<void(const PictureFilterValues&)>& changed) override
    {
        FormPicSelectAlpha d(QApplication::activeWindow());
        d.setParam(title, values);
        // Capturing by reference works because exec() blocks, so the caller's objects outlive the
        // dialog.
        d.changed = [&values, &changed](const PictureFilterValues& v) {
            values = v;
            if (changed)
                changed(v);
        };
        d.exec();
        // Copied once more at the end, so the caller holds the dialog's final values even if no
        // change was reported.
        values = d.values();
        return true;
    }
};

class BackgroundDialogs : public workspace::BackgroundSettingsDialog {
public:
    void edit(qint32 record, const std::function<void(qint32)>& changed) override
    {
        FormSelectAlpha d(QApplication::activeWindow());
        // The record is chosen before the callback is attached, so this first selection is not
        // reported as a change.
        d.setPicid(record);
        d.changed = changed;
        d.exec();
    }
};

class CurveEditors : public CurveEditor {
public:
    QString edit(const QString& splineStr) override
    {
        FormSpline d(QApplication::activeWindow());
        d.setSplineStr(splineStr);
        d.exec();
        return d.splineStr();
    }
};

}  // namespace

// Has to run before the first lookup. Each object is registered under its interface type, the type
// callers ask for, and not under its own class.
void install()
{
    provide<workspace::MultiPictureWindow>(std::make_unique<PicMultiWindows>());
    provide<FilterColourDialog>(std::make_unique<FilterDialogs>());
    provide<workspace::BackgroundSettingsDialog>(std::make_unique<BackgroundDialogs>());
    provide<CurveEditor>(std::make_unique<CurveEditors>());
    provide<workspace::TextPictureWindow>(std::make_unique<TextPictureWindows>());
    provide<PictureBatchConverter>(std::make_unique<BatchConverter>());
}

}  // namespace coffrel::composition

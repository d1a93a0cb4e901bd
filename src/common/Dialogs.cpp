/*
 * Turns each question into a DialogRequest and sends it through Dialogs::request, which records it
 * and takes the first source that applies: a queued answer, the installed backend, or a default.
 * The typed methods then convert the QVariant that comes back into their own result, an invalid
 * one meaning cancelled. Backend, queue and record share one process-wide State, so they carry
 * over from one request to the next until changed or cleared.
 */
#include "common/Dialogs.h"

#include <QMutex>
#include <deque>

#include "common/AppGlobals.h"

namespace coffrel {

namespace {
struct State {
    DialogBackend* backend = nullptr;
    std::deque<QVariant> answers;
    QList<DialogRequest> asked;
};
State& state()
{
    static State s;
    return s;
}

// What a dialog answers when nobody can be asked: the cancel or "no" choice.
QVariant defaultAnswer(const DialogRequest& req)
{
    if (req.kind == DialogKind::Message) {
        // The low three bits hold the button set and the icon sits above them: vbYesNo |
        // vbQuestion is 4 | 32 = 36, and 36 & 7 gives 4 again, so the answer is vbNo.
        switch (req.buttons & 7) {
        case vbOKOnly: return vbOK;
        case vbOKCancel: return vbCancel;
        case vbAbortRetryIgnore: return vbAbort;
        case vbYesNoCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbRetryCancel: return vbCancel;
        }
        return vbCancel;
    }
    return {};
}
}  // namespace

QVariant Dialogs::request(const DialogRequest& reqIn)
{
    DialogRequest req = reqIn;
    if (req.title.isEmpty())
        req.title = appTitle;
    State& s = state();
    // Recorded before it is answered and with its title filled in, so asked() also lists requests
    // that the queue or the default answered.
    s.asked.append(req);
    // A queued answer goes before an installed backend and is used up by a request of whatever
    // kind, so answers must be queued in the order of the requests.
    if (!s.answers.empty()) {
        QVariant a = s.answers.front();
        s.answers.pop_front();
        return a;
    }
    if (s.backend) {
        return s.backend->show(req);
    }
    return defaultAnswer(req);
}

int Dialogs::msgBox(const QString& text, int buttons, const QString& title)
{
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.text = text;
    r.buttons = buttons;
    r.title = title;
    QVariant a = request(r);
    bool ok = false;
    int v = a.toInt(&ok);
    // An invalid answer (cancelled) or a text that is no number ends here and becomes the default
    // for the button set, such as vbCancel for vbOKCancel.
    if (!ok)
        return defaultAnswer(r).toInt();
    return v;
}

bool Dialogs::askYesNo(const QString& text, const QString& title)
{
    return msgBox(text, vbYesNo | vbQuestion, title) == vbYes;
}

std::optional<QString> Dialogs::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.text = prompt;
    r.title = title;
    r.defaultText = defaultText;
    QVariant a = request(r);
    // Only an invalid answer counts as cancelled; an empty text that was confirmed comes back as
    // an empty QString.
    if (!a.isValid())
        return std::nullopt;
    return a.toString();
}

QString Dialogs::openFileName(const QString& title, const QString& dir, const QString& filter)
{
    DialogRequest r;
    r.kind = DialogKind::OpenFile;
    r.title = title;
    r.dir = dir;
    r.filter = filter;
    QVariant a = request(r);
    // A list is accepted for a single file too, and its first name is used. An invalid answer
    // falls through to toString(), which gives an empty text.
    if (a.typeId() == QMetaType::QStringList) {
        const QStringList l = a.toStringList();
        return l.isEmpty() ? QString() : l.first();
    }
    return a.toString();
}

QStringList Dialogs::openFileNames(const QString& title, const QString& dir, const QString& filter)
{
    DialogRequest r;
    r.kind = DialogKind::OpenFiles;
    r.title = title;
    r.dir = dir;
    r.filter = filter;
    QVariant a = request(r);
    if (!a.isValid())
        return {};
    // One plain text becomes a list of one name; an empty text becomes an empty list, not a list
    // holding an empty name.
    if (a.typeId() == QMetaType::QString)
        return a.toString().isEmpty() ? QStringList() : QStringList{a.toString()};
    return a.toStringList();
}

QString Dialogs::saveFileName(const QString& title, const QString& dir, const QString& filter,
                              const QString& proposedName)
{
    DialogRequest r;
    r.kind = DialogKind::SaveFile;
    r.title = title;
    r.dir = dir;
    r.filter = filter;
    r.defaultText = proposedName;
    return request(r).toString();
}

QString Dialogs::folder(const QString& title, const QString& dir)
{
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.title = title;
    r.dir = dir;
    return request(r).toString();
}

QVariant Dialogs::colour(const QString& title, const QVariant& initial)
{
    DialogRequest r;
    r.kind = DialogKind::Colour;
    r.title = title;
    r.initial = initial;
    return request(r);
}

QVariant Dialogs::font(const QString& title, const QVariant& initial)
{
    DialogRequest r;
    r.kind = DialogKind::Font;
    r.title = title;
    r.initial = initial;
    return request(r);
}

// Only the pointer is kept and nothing here deletes it, so the backend must live as long as it is
// installed.
void Dialogs::setBackend(DialogBackend* b) { state().backend = b; }
DialogBackend* Dialogs::backend() { return state().backend; }
void Dialogs::queueAnswer(const QVariant& answer) { state().answers.push_back(answer); }
void Dialogs::clearAnswers() { state().answers.clear(); }
int Dialogs::pendingAnswers() { return int(state().answers.size()); }
QList<DialogRequest> Dialogs::asked() { return state().asked; }
void Dialogs::clearAsked() { state().asked.clear(); }

}  // namespace coffrel

#pragma once
// The one way the program asks the user anything: message boxes, questions, input boxes, file, folder,
// colour and font dialogs. A window backend (installed by the program at start-up) shows real dialogs;
// tests queue the next answers instead, so no test ever blocks on a window.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace coffrel {

// Message box buttons and answers keep the classic numbering so callers can compare with 6 (yes) and 7 (no).
// Buttons (combined with an icon by |):
inline constexpr int vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
                     vbRetryCancel = 5;
inline constexpr int vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64;
// A question whose Escape answers no (or cancel) where the window would otherwise take no answer from it.
inline constexpr int msgEscapeAnswersNo = 0x1000000;
// Answers:
inline constexpr int vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7;

enum class DialogKind { Message, Input, OpenFile, OpenFiles, SaveFile, Folder, Colour, Font, Custom };

// Folder dialog options (combined with |).
inline constexpr int folderFileSystemOnly = 0x1 | 0x8, folderStatusText = 0x4, folderEditBox = 0x10,
                     folderValidate = 0x20, folderNewStyle = 0x40;

// An open folder dialog, as its asker may steer it.
class FolderDialogView {
public:
    virtual ~FolderDialogView() = default;
    // Shows and selects the folder.
    virtual void selectFolder(const QString& path) = 0;
    // The dialog's status line (with folderStatusText).
    virtual void setStatus(const QString& text) = 0;
};

// What an open folder dialog tells its asker (all on the UI thread, while the request runs).
class FolderDialogEvents {
public:
    virtual ~FolderDialogEvents() = default;
    // The dialog is set up and its start folder selected; `view` lives until dialogClosed.
    virtual void dialogOpened(FolderDialogView* view) = 0;
    virtual void dialogClosed() = 0;
    // The selection changed to `path` (empty: an item without a folder on disk); false disables OK.
    virtual bool selectionChanged(const QString& path) = 0;
    // A typed name did not validate; `text` is "Path invalid: " and the name. True keeps the dialog open.
    virtual bool validationFailed(const QString& text) = 0;
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString title;
    QString text;        // message, prompt
    QString defaultText; // input default, proposed file name
    QString dir;         // start folder
    QString filter;      // file filter, Qt form "文本 (*.txt);;所有文件 (*)"
    int buttons = 0;     // buttons | icon for messages
    QVariant initial;    // initial colour or font
    QString customKind;  // for Custom requests
    int folderFlags = 0;                        // folder dialogs: folder... options
    FolderDialogEvents* folderEvents = nullptr; // folder dialogs: told while the dialog is open
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Shows the dialog; an invalid QVariant means cancelled. Answers: int (messages), QString (input, one file,
    // folder), QStringList (several files), QColor, QFont.
    virtual QVariant show(const DialogRequest& req) = 0;
};

class Dialogs {
public:
    static int msgBox(const QString& text, int buttons = vbOKOnly, const QString& title = QString());
    // Yes/no question: true for yes.
    static bool askYesNo(const QString& text, const QString& title = QString());
    // Input box: nullopt when cancelled.
    static std::optional<QString> inputBox(const QString& prompt, const QString& title = QString(),
                                           const QString& defaultText = QString());
    static QString openFileName(const QString& title, const QString& dir, const QString& filter);
    static QStringList openFileNames(const QString& title, const QString& dir, const QString& filter);
    static QString saveFileName(const QString& title, const QString& dir, const QString& filter,
                                const QString& proposedName = QString());
    static QString folder(const QString& title, const QString& dir);
    // Colour and font answers come back as QVariant (QColor / QFont); invalid when cancelled.
    static QVariant colour(const QString& title, const QVariant& initial);
    static QVariant font(const QString& title, const QVariant& initial);
    // Any other request, answered by the backend or the test queue.
    static QVariant request(const DialogRequest& req);

    // Backend: the program installs the window backend; without one, nothing is shown and the
    // cancel/default answer is given.
    static void setBackend(DialogBackend* backend);
    static DialogBackend* backend();

    // Test hook: answers given, in order, to the next requests instead of showing anything.
    static void queueAnswer(const QVariant& answer);
    static void clearAnswers();
    static int pendingAnswers();
    // Every request made since the last clear, for tests to inspect.
    static QList<DialogRequest> asked();
    static void clearAsked();
};

}  // namespace coffrel

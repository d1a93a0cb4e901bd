#include "app/widgets/FileRegistration.h"

#include "app/CFileAssociate.h"
#include "app/StartUp.h"
#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel {
namespace {
// The classic arguments: the shell extension and "New" template names are kept for the associator's record;
// the desktop has no such extension.
const QString kProgId = QStringLiteral("wirlchsExtMenu.wirlExt");
const QString kDll = QStringLiteral("wirlchsext.dll");
const QString kNewFile = QStringLiteral("wirlchsnew.dat");
constexpr qint16 kRegType = 1;

class DesktopFileAssociator : public FileAssociator {
public:
    DesktopFileAssociator()
    {
        m_a.showMsg = [](const QString& text) {
            if (mainWindow)
                mainWindow->showMsg(text, 1);
        };
    }
    void init(const QString& progId, const QString& dll, const QString& newFile, qint16 regType) override
    {
        m_a.init(progId, dll, newFile, regType);
    }
    bool setAppRelated(const QString& ext, const QString& key) override { return m_a.setAppRelated(ext, key); }
    bool clearAppRegInfo(const QString& ext, const QString& key) override { return m_a.clearAppRegInfo(ext, key); }

private:
    CFileAssociate m_a;
};
}  // namespace

std::unique_ptr<FileAssociator> makeDesktopFileAssociator()
{
    return std::make_unique<DesktopFileAssociator>();
}
}  // namespace coffrel

namespace ModUI {

bool registerVaultFileType()
{
    return registerFileType(coffrel::kProgId, coffrel::kDll, coffrel::kNewFile, coffrel::kRegType,
                            QString::fromLatin1(coffrel::vaultExtension),
                            QString::fromLatin1(coffrel::vaultFileTypeKey));
}

bool clearVaultFileType()
{
    return unregisterFileType(coffrel::kProgId, coffrel::kDll, coffrel::kNewFile, coffrel::kRegType,
                              QString::fromLatin1(coffrel::vaultExtension),
                              QString::fromLatin1(coffrel::vaultFileTypeKey));
}

void registerOnFirstRun()
{
    SystemSettings& s = systemSettings();
    if (s.regShellEx != 0)
        return;
    if (registerVaultFileType())
        s.regShellEx = 1;
    coffrel::announceStep(QStringLiteral("registerVaultFileType"));
}

}  // namespace ModUI

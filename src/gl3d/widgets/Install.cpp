#include "gl3d/widgets/Install.h"

#include <QApplication>

#include "common/Provided.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::gl3d {

namespace {
// The 3D picture window on a library category, shown modally; it answers the entry shown last.
class OpenGLCubeWindow : public workspace::CubeWindow {
public:
    QString open(ctreebook* book, const QString& srcPicPath, const QString& firstPicFile) override
    {
        FormOpenGL w(QApplication::activeWindow());
        w.window().setBook(book);
        w.window().setSrcPicPath(srcPicPath);
        w.window().setFirstPicFile(firstPicFile);
        if (!w.load())
            return firstPicFile;
        w.exec();
        const QString shown = w.window().firstPicFile();
        return shown.isEmpty() ? firstPicFile : shown;
    }
};
}  // namespace

void install()
{
    coffrel::provide<workspace::CubeWindow>(std::make_unique<OpenGLCubeWindow>());
}

}  // namespace coffrel::gl3d

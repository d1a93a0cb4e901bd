#pragma once
// The pixel engine's one event, kept apart so that the engine class itself needs no meta-object code.
#include <QObject>
#include <QString>

class cSurfaceProcessEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void showMsg(const QString& MSG);
};

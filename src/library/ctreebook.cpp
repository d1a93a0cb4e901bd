// The library object's frame: construction, release, events and the owner window.
#include "library/ctreebook.h"

#include "common/cInifile.h"
#include "library/ContentScramble.h"

namespace {
// Two letters, seven digits and three letters joined at run time; a setting may replace it.
QString builtInDBPassword()
{
    return QStringLiteral("vn") + QString::number(2018306) + QStringLiteral("tsl");
}
}  // namespace

ctreebook::ctreebook(QObject* parent) : QObject(parent), m_scrambleKey(coffrel::scrambleKeyFromSettings())
{
    m_defDBPassword = builtInDBPassword();
    if (cInifile* ini = coffrel::settings()) {
        QString v = ini->read(QStringLiteral("系统设置"), QStringLiteral("defDBPassword"), QString());
        if (!v.isEmpty())
            m_defDBPassword = v;
    }
}

ctreebook::~ctreebook()
{
    closeDB();
}

bool ctreebook::raiseShowMsg(const QString& sMsg)
{
    QString text = sMsg;
    bool handled = false;
    emit showMsg(m_ihwnd, text, handled);
    return handled;
}

QString ctreebook::GetAutoNumDAO(Database* db, const QString& strTable)
{
    if (!db)
        return QString();
    auto def = db->tableDef(strTable);
    if (!def)
        return QString();
    for (const auto& f : def->fields())
        if (f.autoIncrement)
            return f.name;
    return QString();
}

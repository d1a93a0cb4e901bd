// The library object's frame: construction, release, events, the owner window and the path selection.
#include "library/ctreebook.h"

#include "common/cInifile.h"

using namespace coffrel::library;

namespace {
// Two letters, seven digits and three letters joined at run time; a setting may replace it.
QString builtInDBPassword()
{
    return QStringLiteral("vn") + QString::number(2018306) + QStringLiteral("tsl");
}
}  // namespace

ctreebook::ctreebook(QObject* parent) : QObject(parent)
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

bool ctreebook::gotoSelectedID(QObject* tvw1, qint32 id)
{
    if (id <= 0 || m_inGotoSelected)
        return false;
    // The whole path is collected first: the handlers fill nodes through this object's cursors.
    const QList<qint32> ids = m_views.parentChain(id);
    m_inGotoSelected = true;
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        QString key = coffrel::keyOfId(ids.at(i));
        bool handled = false;
        emit changeSelectID(tvw1, key, handled);
    }
    m_inGotoSelected = false;
    return false;
}

#pragma once
// What the table cursor's two files share (DaoRecordset.cpp: its plan, positioning and reads;
// DaoRecordsetEdit.cpp: the edit buffer and the writes): the statement slots, the statement kept in a slot, and
// a list of placeholders.
#include "library/DaoParts.h"

namespace coffrel::dao {

namespace {
// Statement slots of a cursor.
enum Slot {
    SFirst = 0,
    SLast,
    SNext,
    SPrev,
    SRowid,
    SCount,
    SDelete,
    SNextTie,  // the rows of the same key after the current rowid
    SPrevTie,
    SSeekBase  // + op * 9 + keyCount
};
constexpr int kMaxKeys = 8;
constexpr int kOps = 5;
constexpr int kLazyBase = SSeekBase + kOps * (kMaxKeys + 1);
}  // namespace

template <class MakeSql>
sqlite3_stmt* Recordset::stmt(int slot, MakeSql&& sql)
{
    if (!m_db || !m_db->m_db)
        return nullptr;
    if (slot >= m_stmts.size())
        m_stmts.resize(slot + 1, nullptr);
    sqlite3_stmt*& st = m_stmts[slot];
    if (!st)
        st = m_db->prepare(sql());
    else
        sqlite3_reset(st), sqlite3_clear_bindings(st);
    return st;
}

static QByteArray placeholders(int n, int from = 1)
{
    QByteArray s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ", ";
        s += "?" + QByteArray::number(from + i);
    }
    return s;
}

}  // namespace coffrel::dao

/*
 * Turns a complete list of messages into row removals, insertions and updates for a list view, and
 * holds the text of the chat input. setMessages sorts the new list, takes out the rows that are
 * gone, walks old and new side by side to insert and update, then refreshes the day headings.
 * data() only reads the result, so _rows and _dayTexts must agree in length and order whenever the
 * view is told of a change.
 */
#include "widgets/ChatViewModel.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

ChatViewModel::ChatViewModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ChatViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QHash<int, QByteArray> ChatViewModel::roleNames() const
{
    return {{IdRole, "messageId"},      {MineRole, "mine"},       {TextRole, "text"},
            {TimeTextRole, "timeText"}, {DayTextRole, "dayText"}, {FullTimeRole, "fullTime"}};
}

QString ChatViewModel::dayText(const QDate &day, const QDate &today)
{
    if (day == today)
        return QStringLiteral("今日");
    if (day == today.addDays(-1))
        return QStringLiteral("昨日");
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Tuesday, 2, reads index 1.
    static const char *const weekdays[] = {"月", "火", "水", "木", "金", "土", "日"};
    return QStringLiteral("%1年%2月%3日（%4）")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(QString::fromUtf8(weekdays[day.dayOfWeek() - 1]));
}

QString ChatViewModel::timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("H:mm"));
}

QString ChatViewModel::dayTextAt(int row) const
{
    const QDate day = _rows.at(row).time.toLocalTime().date();
    // The row after is the older message: a heading only where the day begins.
    if (row + 1 < _rows.size() && _rows.at(row + 1).time.toLocalTime().date() == day)
        return QString();
    // Today is read on each call, so after midnight 今日 becomes 昨日 at the next setMessages.
    return dayText(day, QDate::currentDate());
}

QVariant ChatViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const ChatViewMessage &m = _rows.at(index.row());
    switch (role) {
    case IdRole:
        // QML numbers are doubles, which hold whole numbers exactly up to 2^53.
        return double(m.id);
    case MineRole:
        return m.mine;
    case TextRole:
        return m.text;
    case TimeTextRole:
        return timeText(m.time);
    case DayTextRole:
        return _dayTexts.value(index.row());
    case FullTimeRole:
        return m.time.toLocalTime().toString(QStringLiteral("yyyy/M/d H:mm"));
    default:
        return {};
    }
}

void ChatViewModel::setMessages(QList<ChatViewMessage> messages)
{
    // The sort must be stable: std::unique keeps the first of equal ids, which is then the one
    // given first.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ChatViewMessage &a, const ChatViewMessage &b) { return a.id > b.id; });
    messages.erase(
        std::unique(messages.begin(), messages.end(),
                    [](const ChatViewMessage &a, const ChatViewMessage &b) { return a.id == b.id; }),
        messages.end());
    const qint64 newestBefore = newestId();

    QSet<qint64> kept;
    for (const ChatViewMessage &m : messages)
        kept.insert(m.id);
    // Rows that go, in runs from the end so the indexes before them stay valid.
    for (int i = int(_rows.size()) - 1; i >= 0;) {
        if (kept.contains(_rows.at(i).id)) {
            --i;
            continue;
        }
        // With ids 9, 8, 7, 5 of which 9 and 5 stay, i stops at 2, first goes back to 1, and rows
        // 1 to 2 leave in one step.
        int first = i;
        while (first > 0 && !kept.contains(_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, i);
        _rows.remove(first, i - first + 1);
        _dayTexts.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    // What is left is in the same order as the new list: insert the rest in runs, update
    // the rows that changed.
    QList<int> changed;
    int row = 0;
    for (int j = 0; j < messages.size();) {
        if (row < _rows.size() && _rows.at(row).id == messages.at(j).id) {
            if (!(_rows.at(row) == messages.at(j))) {
                _rows[row] = messages.at(j);
                // Later insertions happen only at higher indexes, so this one still holds when
                // dataChanged is sent.
                changed << row;
            }
            ++row;
            ++j;
            continue;
        }
        int end = j;
        // A kept row is sure to turn up further on in messages, which ends the run. For rows 5, 3
        // and messages 7, 6, 5, 3 the run is 7, 6, inserted as rows 0 to 1. With no row left, the
        // rest goes in as one run.
        const bool keptFollows = row < _rows.size();
        while (end < messages.size() && !(keptFollows && messages.at(end).id == _rows.at(row).id))
            ++end;
        beginInsertRows({}, row, row + (end - j) - 1);
        for (int k = j; k < end; ++k) {
            _rows.insert(row + (k - j), messages.at(k));
            _dayTexts.insert(row + (k - j), QString());
        }
        _dayTexts.resize(_rows.size());
        // Each heading looks at the row after it, so the whole run must be in place first, and the
        // headings must be ready before endInsertRows lets the view read them.
        for (int k = row; k < row + (end - j); ++k)
            _dayTexts[k] = dayTextAt(k);
        endInsertRows();
        row += end - j;
        j = end;
    }
    // Headings depend on the neighbours: refresh every one and report those that moved.
    for (int i = 0; i < _rows.size(); ++i) {
        const QString day = dayTextAt(i);
        if (day != _dayTexts.at(i)) {
            _dayTexts[i] = day;
            if (!changed.contains(i))
                changed << i;
        }
    }
    for (int i : changed)
        emit dataChanged(index(i), index(i));
    // Also fires when the newest message was removed and the id falls.
    if (newestId() != newestBefore)
        emit newestIdChanged();
}

ChatInput::ChatInput(QObject *parent)
    : QObject(parent)
{}

void ChatInput::setText(const QString &text)
{
    // Stopping on an equal text keeps the two-way mirroring with the view from going round in
    // circles.
    if (text == _text)
        return;
    _text = text;
    emit textChanged();
}

void ChatInput::restore(const QString &text)
{
    // setText is silent when the text is unchanged; restored is still sent, so the cursor moves
    // either way.
    setText(text);
    emit restored();
}

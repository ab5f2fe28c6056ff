#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One message as a chat view shows it.
struct ChatViewMessage
{
    qint64 id = 0;
    bool mine = false;
    QString text;
    QDateTime time;

    bool operator==(const ChatViewMessage &) const = default;
};

// The messages of a chat view, newest first (row 0 is drawn at the bottom). Setting new
// messages keeps the rows that stay: removed rows are taken out, new ones inserted and changed
// ones updated, so the list neither jumps nor rebuilds its delegates on a poll. Rows are shown
// in id order, each id once.
class ChatViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen")
    // The id of the newest message, 0 without messages: grows when a new message arrives.
    Q_PROPERTY(double newestId READ newestIdForQml NOTIFY newestIdChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        MineRole,
        TextRole,
        TimeTextRole,
        // The day heading drawn above the message when it is the first of its day.
        DayTextRole,
        // "12月15日 9:30" for tooltips and screen readers.
        FullTimeRole,
    };

    explicit ChatViewModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `messages` in any order; duplicates of an id after the first are left out.
    void setMessages(QList<ChatViewMessage> messages);
    const QList<ChatViewMessage> &messages() const { return _rows; }
    qint64 newestId() const { return _rows.isEmpty() ? 0 : _rows.first().id; }
    double newestIdForQml() const { return double(newestId()); }

    // "今日", "昨日", or "2026年12月15日（火）"; relative to `today`.
    static QString dayText(const QDate &day, const QDate &today);
    static QString timeText(const QDateTime &time);

signals:
    void newestIdChanged();

private:
    QString dayTextAt(int row) const;

    QList<ChatViewMessage> _rows;
    // The day headings as last handed out, so a heading that moves is updated too.
    QStringList _dayTexts;
};

// The text being typed into a chat view. The screen owns it; the view mirrors it both ways.
class ChatInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit ChatInput(QObject *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    // Puts `text` into the input with the cursor after its end.
    void restore(const QString &text);
    Q_INVOKABLE void clear() { setText(QString()); }

signals:
    void textChanged();
    // The view moves its cursor to the end.
    void restored();

private:
    QString _text;
};

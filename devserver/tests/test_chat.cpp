#include "ServerFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <set>

namespace {

// A conversation window kept the way the app keeps it: replaced by a whole window, patched by a
// difference that is then checked against the server's fingerprint.
struct ClientWindow
{
    std::vector<Json> messages;
    std::optional<std::string> known;
    bool hasMore = false;

    static std::string fingerprintOf(const std::vector<Json> &list)
    {
        if (list.empty())
            return "0";
        return std::to_string(list.size()) + ":" + std::to_string(list.front()["id"].get<std::int64_t>())
               + ":" + std::to_string(list.back()["id"].get<std::int64_t>());
    }

    std::vector<std::int64_t> ids() const
    {
        std::vector<std::int64_t> out;
        for (const auto &m : messages)
            out.push_back(m["id"].get<std::int64_t>());
        return out;
    }

    // Answers "unchanged", "window", "delta", or "mismatch" for a difference that did not add up.
    std::string apply(const Json &answer)
    {
        if (answer.value("unchanged", false))
            return "unchanged";
        const auto print = answer["fingerprint"].get<std::string>();
        if (answer.contains("messages")) {
            messages = answer["messages"].get<std::vector<Json>>();
            known = print;
            hasMore = answer["has_more"].get<bool>();
            return "window";
        }
        std::set<std::int64_t> removed;
        for (const auto &id : answer["removed_ids"])
            removed.insert(id.get<std::int64_t>());
        std::vector<Json> next;
        for (const auto &m : messages) {
            if (!removed.count(m["id"].get<std::int64_t>()))
                next.push_back(m);
        }
        for (const auto &m : answer["added"])
            next.push_back(m);
        messages = next;
        const bool adds = fingerprintOf(messages) == print;
        known = adds ? std::optional<std::string>(print) : std::nullopt;
        return adds ? "delta" : "mismatch";
    }
};

struct User
{
    std::string uid;
    std::string token;
    std::string uuid;
    std::int64_t id = 0;
};

std::string repeat(const std::string &piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

class Chat : public ServerTest
{
protected:
    // Signs in and links a main game account with a UUID of its own.
    User user(const std::string &uid)
    {
        User u{uid, signIn(uid), nextUuid()};
        const auto linked = post("/account/links/minecraft", u.token,
                                 {{"otp_code", linkCode(uid + "_mc", u.uuid)}, {"account_type", "main"}});
        EXPECT_EQ(linked.status, 200) << linked.body;
        u.id = get("/account/me", u.token).json["profile_card"]["card_number"].get<std::int64_t>();
        return u;
    }

    std::string nextUuid()
    {
        const auto n = std::to_string(++uuids);
        return "00000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n;
    }

    Reply send(const User &from, const std::string &toUuid, const Json &body)
    {
        return post("/chat/messages", from.token, {{"to_mc_uuid", toUuid}, {"body", body}});
    }

    std::int64_t say(const User &from, const User &to, const std::string &text)
    {
        const auto reply = send(from, to.uuid, text);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("id", std::int64_t{0});
    }

    void remove(const User &who, std::int64_t id)
    {
        const auto reply = request("DELETE", "/chat/messages/" + std::to_string(id), who.token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json, Json::object());
    }

    Reply fetch(const User &me, const std::string &peerUuid,
                std::optional<std::int64_t> fromId = std::nullopt,
                const std::optional<std::string> &known = std::nullopt)
    {
        std::string path = "/chat/messages?peer_mc_uuid=" + urlEncode(peerUuid);
        if (fromId)
            path += "&from_id=" + std::to_string(*fromId);
        if (known)
            path += "&known=" + urlEncode(*known);
        return get(path, me.token);
    }

    // One poll as the app makes it: from its window's first message, with its fingerprint.
    std::string poll(const User &me, const User &peer, ClientWindow &window)
    {
        std::optional<std::int64_t> from;
        if (!window.messages.empty())
            from = window.messages.front()["id"].get<std::int64_t>();
        const auto reply = fetch(me, peer.uuid, from, window.known);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return window.apply(reply.json);
    }

    // The server's window for the client's start, read whole.
    std::vector<std::int64_t> serverWindow(const User &me, const User &peer, const ClientWindow &window)
    {
        ClientWindow fresh;
        std::optional<std::int64_t> from;
        if (!window.messages.empty())
            from = window.messages.front()["id"].get<std::int64_t>();
        fresh.apply(fetch(me, peer.uuid, from).json);
        return fresh.ids();
    }

    Json conversations(const User &me)
    {
        const auto reply = get("/chat/conversations", me.token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json["conversations"];
    }

    Reply setFaults(const Json &settings) { return post("/dev/faults/chat", {}, settings); }

    // A control call without a body, carrying the control header.
    Reply control(const std::string &method, const std::string &path)
    {
        httplib::Client client("127.0.0.1", port);
        const httplib::Headers headers = {{DevServer::controlHeader, "1"}};
        const auto result =
            method == "GET" ? client.Get(path.c_str(), headers) : client.Delete(path.c_str(), headers);
        Reply reply;
        if (!result) {
            ADD_FAILURE() << method << ' ' << path << " failed";
            return reply;
        }
        reply.status = result->status;
        reply.body = result->body;
        reply.json = Json::parse(result->body, nullptr, false);
        return reply;
    }
    void clearFaults() { ASSERT_EQ(control("DELETE", "/dev/faults/chat").status, 200); }

    int uuids = 0;
};

TEST_F(Chat, AWindowIsSentWholeThenAsUnchanged)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    EXPECT_EQ(fetch(alice, bob.uuid).json,
              Json({{"fingerprint", "0"}, {"messages", Json::array()}, {"has_more", false}}));
    EXPECT_EQ(fetch(alice, bob.uuid, std::nullopt, "0").json,
              Json({{"unchanged", true}, {"fingerprint", "0"}}));

    const auto first = say(alice, bob, "  こんにちは\u3000");
    const auto second = say(bob, alice, "やあ");
    const auto third = say(alice, bob, "今日は晴れ🌞");
    const auto whole = fetch(bob, alice.uuid);
    ASSERT_EQ(whole.status, 200) << whole.body;
    const auto print = "3:" + std::to_string(first) + ":" + std::to_string(third);
    EXPECT_EQ(whole.json["fingerprint"], print);
    EXPECT_EQ(whole.json["has_more"], false);
    ASSERT_EQ(whole.json["messages"].size(), 3u);
    const auto &m = whole.json["messages"][0];
    EXPECT_EQ(m, Json({{"id", first},
                       {"sender_account_id", alice.id},
                       {"body", "こんにちは"},
                       {"sent_at", m["sent_at"]}}))
        << "blanks around the text, the ideographic space included, are not kept";
    EXPECT_TRUE(Clock::fromIso(m["sent_at"].get<std::string>()).has_value()) << m["sent_at"];
    EXPECT_EQ(whole.json["messages"][1]["id"], second);
    EXPECT_EQ(whole.json["messages"][1]["sender_account_id"], bob.id);

    // Both sides see the same conversation, and an unchanged one costs a few bytes.
    EXPECT_EQ(fetch(alice, bob.uuid).json, whole.json);
    const auto unchanged = fetch(bob, alice.uuid, first, print);
    EXPECT_EQ(unchanged.json, Json({{"unchanged", true}, {"fingerprint", print}}));
    EXPECT_LT(unchanged.body.size(), 100u) << unchanged.body;
}

// Each case: what happens before the client reads its window, then what changes; the client must
// reach the server's window through a difference that adds up.
TEST_F(Chat, ChangesArriveAsDifferencesThatAddUp)
{
    struct Case
    {
        const char *name;
        std::function<void(const User &, const User &, std::vector<std::int64_t> &)> before;
        std::function<void(const User &, const User &, std::vector<std::int64_t> &)> change;
        std::vector<std::int64_t> added;   // positions in `ids` of the messages the difference adds
        std::vector<std::int64_t> removed; // positions in `ids` of the ids it removes
    };
    const auto talk = [this](const User &a, const User &b, std::vector<std::int64_t> &ids, int count) {
        for (int i = 0; i < count; ++i)
            ids.push_back(say(i % 2 ? b : a, i % 2 ? a : b, "msg " + std::to_string(ids.size())));
    };
    const auto nothing = [](const User &, const User &, std::vector<std::int64_t> &) {};
    const std::vector<Case> cases = {
        {"the peer sends two",
         nothing,
         [&](const User &a, const User &b, auto &ids) {
             ids.push_back(say(b, a, "one"));
             ids.push_back(say(b, a, "two"));
         },
         {4, 5},
         {}},
        {"one in the middle is deleted",
         nothing,
         [&](const User &a, const User &, auto &ids) { remove(a, ids[2]); },
         {},
         {2}},
        {"the first is deleted and two more come",
         nothing,
         [&](const User &a, const User &b, auto &ids) {
             remove(a, ids[0]);
             ids.push_back(say(a, b, "new one"));
             ids.push_back(say(b, a, "new two"));
         },
         {4, 5},
         {0}},
        {"everything is deleted",
         nothing,
         [&](const User &a, const User &b, auto &ids) {
             for (size_t i = 0; i < ids.size(); ++i)
                 remove(i % 2 ? b : a, ids[i]);
         },
         {},
         {0, 1, 2, 3}},
        // A message deleted before the client read its window is no longer in it; listing it as
        // removed again changes nothing.
        {"a message deleted earlier lies inside the window",
         [&](const User &a, const User &, auto &ids) { remove(a, ids[2]); },
         [&](const User &, const User &b, auto &ids) { remove(b, ids[1]); },
         {},
         {1, 2}},
        {"a message deleted earlier and only new messages since",
         [&](const User &a, const User &, auto &ids) { remove(a, ids[2]); },
         [&](const User &a, const User &b, auto &ids) { ids.push_back(say(b, a, "later")); },
         {4},
         {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = user("a" + std::to_string(n));
        const auto b = user("b" + std::to_string(n++));
        std::vector<std::int64_t> ids;
        talk(a, b, ids, 4);
        c.before(a, b, ids);
        ClientWindow window;
        ASSERT_EQ(poll(a, b, window), "window");
        c.change(a, b, ids);

        std::optional<std::int64_t> from;
        if (!window.messages.empty())
            from = window.messages.front()["id"].get<std::int64_t>();
        const auto answer = fetch(a, b.uuid, from, window.known).json;
        std::vector<std::int64_t> added, removed;
        for (const auto &m : answer.value("added", Json::array()))
            added.push_back(m["id"].get<std::int64_t>());
        for (const auto at : c.added)
            EXPECT_NE(std::find(added.begin(), added.end(), ids[static_cast<size_t>(at)]), added.end())
                << answer;
        EXPECT_EQ(added.size(), c.added.size()) << answer;
        const auto removedIds = answer.value("removed_ids", Json::array());
        for (const auto at : c.removed)
            EXPECT_NE(std::find(removedIds.begin(), removedIds.end(), Json(ids[static_cast<size_t>(at)])),
                      removedIds.end())
                << answer;
        EXPECT_EQ(window.apply(answer), "delta") << answer;
        EXPECT_EQ(window.ids(), serverWindow(a, b, window));
        EXPECT_EQ(poll(a, b, window), "unchanged");
    }
}

// A fingerprint that no window of this conversation had is answered with the whole window.
TEST_F(Chat, AWindowThatCannotBeToldApartIsSentWhole)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto carol = user("carol");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(say(alice, bob, "m" + std::to_string(i)));
    const auto elsewhere = say(alice, carol, "他の会話");
    remove(alice, ids[1]);
    const auto id = [&](size_t i) { return std::to_string(ids[i]); };
    const struct
    {
        const char *name;
        std::string known;
    } cases[] = {
        {"not a fingerprint", "abc"},
        {"negative parts", "-1:" + id(0) + ":" + id(3)},
        {"more messages than the range ever held", "5:" + id(0) + ":" + id(3)},
        {"fewer messages than the range still shows", "1:" + id(0) + ":" + id(3)},
        {"first id is no message of this conversation", "3:" + std::to_string(ids[0] - 1) + ":" + id(3)},
        {"last id is of another conversation",
         "1:" + std::to_string(elsewhere) + ":" + std::to_string(elsewhere)},
        {"a window starting later than the server's", "2:" + id(2) + ":" + id(3)},
        {"an empty window", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = fetch(alice, bob.uuid, std::nullopt, c.known);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json, Json({{"fingerprint", "3:" + id(0) + ":" + id(3)},
                                    {"messages", fetch(alice, bob.uuid).json["messages"]},
                                    {"has_more", false}}));
    }

    // The window of the newest messages moves on with each new one: older messages now exist
    // before it, which only a whole window can say.
    for (int i = 0; i < 50; ++i)
        say(bob, alice, "n" + std::to_string(i));
    ClientWindow newest;
    newest.apply(fetch(alice, bob.uuid).json);
    ASSERT_EQ(newest.messages.size(), 50u);
    EXPECT_TRUE(newest.hasMore);
    say(bob, alice, "one more");
    const auto moved = fetch(alice, bob.uuid, std::nullopt, newest.known).json;
    EXPECT_EQ(newest.apply(moved), "window") << moved;
    EXPECT_EQ(newest.messages.back()["body"], "one more");
}

TEST_F(Chat, WindowsFromAStartAndHistoryPages)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(say(i % 3 ? alice : bob, i % 3 ? bob : alice, "m" + std::to_string(i)));
    const std::set<size_t> deleted = {10, 40, 99};
    std::vector<std::int64_t> shown;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (deleted.count(i))
            remove(i % 3 ? alice : bob, ids[i]);
        else
            shown.push_back(ids[i]);
    }
    const auto windowIds = [&](std::optional<std::int64_t> from) {
        ClientWindow w;
        const auto reply = fetch(alice, bob.uuid, from);
        EXPECT_EQ(reply.status, 200) << reply.body;
        w.apply(reply.json);
        return std::make_pair(w.ids(), w.hasMore);
    };
    const auto tail = [&](size_t from) {
        return std::vector<std::int64_t>(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end());
    };

    const struct
    {
        const char *name;
        std::optional<std::int64_t> from;
        std::vector<std::int64_t> expected;
        bool hasMore;
    } cases[] = {
        {"the newest 50", std::nullopt, tail(shown.size() - 50), true},
        {"from the first message", ids[0], shown, false},
        {"from 0", 0, shown, false},
        {"from a message in the middle", ids[20], tail(19), true},
        {"from a deleted message: the next one on", ids[40], tail(39), true},
        {"past the newest", ids[99] + 1000, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [got, more] = windowIds(c.from);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(more, c.hasMore);
    }

    // History runs backwards from a window's start in pages of 30, oldest first, without the
    // deleted messages, and does not mark anything read.
    std::vector<std::int64_t> earlier;
    std::vector<size_t> pageSizes;
    std::int64_t before = shown[shown.size() - 50];
    for (bool more = true; more;) {
        const auto page =
            get("/chat/messages/history?peer_mc_uuid=" + bob.uuid + "&before_id=" + std::to_string(before),
                alice.token);
        ASSERT_EQ(page.status, 200) << page.body;
        ASSERT_FALSE(page.json["messages"].empty());
        pageSizes.push_back(page.json["messages"].size());
        std::vector<std::int64_t> pageIds;
        for (const auto &m : page.json["messages"])
            pageIds.push_back(m["id"].get<std::int64_t>());
        earlier.insert(earlier.begin(), pageIds.begin(), pageIds.end());
        before = pageIds.front();
        more = page.json["has_more"].get<bool>();
    }
    EXPECT_EQ(earlier, std::vector<std::int64_t>(shown.begin(), shown.end() - 50));
    EXPECT_EQ(pageSizes, std::vector<size_t>({30, 17}));
    EXPECT_EQ(get("/chat/messages/history?peer_mc_uuid=" + bob.uuid + "&before_id=" + std::to_string(ids[0]),
                  alice.token)
                  .json,
              Json({{"messages", Json::array()}, {"has_more", false}}));
}

// A window from a start holds at most 400 messages; past that its start moves and the client
// gets the whole window, with older messages said to exist.
TEST_F(Chat, AWindowFromAStartIsCapped)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 400; ++i)
        ids.push_back(say(alice, bob, "m" + std::to_string(i)));
    ClientWindow window;
    window.apply(fetch(alice, bob.uuid, ids[0]).json);
    ASSERT_EQ(window.ids(), ids);
    EXPECT_FALSE(window.hasMore);
    ids.push_back(say(bob, alice, "401st"));
    EXPECT_EQ(poll(alice, bob, window), "window");
    EXPECT_EQ(window.ids(), std::vector<std::int64_t>(ids.begin() + 1, ids.end()));
    EXPECT_TRUE(window.hasMore);
}

TEST_F(Chat, ConversationsCountUnreadUntilTheWindowIsRead)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto carol = user("carol");
    EXPECT_EQ(conversations(alice), Json::array());

    say(bob, alice, "one");
    const auto gone = say(bob, alice, "two");
    say(bob, alice, "three");
    say(alice, bob, "reply");
    remove(bob, gone);
    say(carol, alice, "hello from carol");

    auto list = conversations(alice);
    ASSERT_EQ(list.size(), 2u) << list;
    EXPECT_EQ(list[0]["peer_mc_uuid"], carol.uuid) << "newest conversation first";
    const auto sentAt = list[1]["last_sent_at"];
    EXPECT_EQ(list[1], Json({{"peer_mc_uuid", bob.uuid},
                             {"peer_mc_name", "bob_mc"},
                             {"last_message", "reply"},
                             {"last_sent_at", sentAt},
                             {"unread", 2}}))
        << "own messages and deleted ones are not unread";
    EXPECT_EQ(sentAt.get<std::string>().size(), 20u);
    EXPECT_EQ(conversations(bob)[0]["unread"], 1);

    // History does not count as reading; any window answer does.
    ASSERT_EQ(
        get("/chat/messages/history?peer_mc_uuid=" + bob.uuid + "&before_id=999999", alice.token).status,
        200);
    EXPECT_EQ(conversations(alice)[1]["unread"], 2);
    ClientWindow window;
    ASSERT_EQ(poll(alice, bob, window), "window");
    EXPECT_EQ(conversations(alice)[1]["unread"], 0);
    say(bob, alice, "four");
    EXPECT_EQ(conversations(alice)[0]["unread"], 1) << conversations(alice);
    ASSERT_EQ(poll(alice, bob, window), "delta");
    EXPECT_EQ(conversations(alice)[0]["unread"], 0);
    say(bob, alice, "five");
    ASSERT_EQ(poll(alice, bob, window), "delta");
    ASSERT_EQ(poll(alice, bob, window), "unchanged");
    say(bob, alice, "six");
    ASSERT_EQ(fetch(alice, bob.uuid, std::nullopt, "garbage").status, 200);
    EXPECT_EQ(conversations(alice)[0]["unread"], 0);
    EXPECT_EQ(conversations(carol)[0]["unread"], 0);
}

TEST_F(Chat, RefusalsChangeNothing)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto carol = user("carol");
    const auto loner = signIn("loner");
    const auto mine = say(alice, bob, "mine");
    const auto bobs = say(bob, alice, "bob's");
    const auto others = say(bob, carol, "between bob and carol");
    const auto deleted = say(alice, bob, "deleted");
    remove(alice, deleted);
    const auto id = [](std::int64_t v) { return std::to_string(v); };

    const std::string japanese2000 = repeat("あ", 2000);
    const struct
    {
        const char *name;
        std::string method;
        std::string path;
        std::string token;
        std::string body;
        int status;
        std::string code;
    } cases[] = {
        {"blank body", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", bob.uuid}, {"body", " \n\u3000 "}}.dump(), 400, "validation"},
        {"2001 characters", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", bob.uuid}, {"body", japanese2000 + "い"}}.dump(), 400, "validation"},
        {"body not text", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", bob.uuid}, {"body", 5}}.dump(), 400, "validation"},
        {"no body", "POST", "/chat/messages", alice.token, Json{{"to_mc_uuid", bob.uuid}}.dump(), 400,
         "validation"},
        {"no recipient", "POST", "/chat/messages", alice.token, Json{{"body", "hi"}}.dump(), 400,
         "validation"},
        {"recipient not text", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", 7}, {"body", "hi"}}.dump(), 400, "validation"},
        {"unknown player", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", "00000000-0000-4000-8000-999999999999"}, {"body", "hi"}}.dump(), 404,
         "player_not_found"},
        {"to oneself", "POST", "/chat/messages", alice.token,
         Json{{"to_mc_uuid", alice.uuid}, {"body", "hi"}}.dump(), 400, "validation"},
        {"sender without a game account", "POST", "/chat/messages", loner,
         Json{{"to_mc_uuid", bob.uuid}, {"body", "hi"}}.dump(), 400, "validation"},
        {"no token", "POST", "/chat/messages", "", Json{{"to_mc_uuid", bob.uuid}, {"body", "hi"}}.dump(), 401,
         "unauthorized"},
        {"someone else's message", "DELETE", "/chat/messages/" + id(bobs), alice.token, "", 403, "forbidden"},
        {"a message of another conversation", "DELETE", "/chat/messages/" + id(others), alice.token, "", 404,
         "not_found"},
        {"a deleted message", "DELETE", "/chat/messages/" + id(deleted), alice.token, "", 404, "not_found"},
        {"an unknown message", "DELETE", "/chat/messages/" + id(others + 100), alice.token, "", 404,
         "not_found"},
        {"not an id", "DELETE", "/chat/messages/abc", alice.token, "", 404, "not_found"},
        {"window without a peer", "GET", "/chat/messages", alice.token, "", 400, "validation"},
        {"window of an unknown peer", "GET", "/chat/messages?peer_mc_uuid=nobody", alice.token, "", 404,
         "player_not_found"},
        {"window with oneself", "GET", "/chat/messages?peer_mc_uuid=" + alice.uuid, alice.token, "", 400,
         "validation"},
        {"from_id not a number", "GET", "/chat/messages?peer_mc_uuid=" + bob.uuid + "&from_id=1x",
         alice.token, "", 400, "validation"},
        {"from_id negative", "GET", "/chat/messages?peer_mc_uuid=" + bob.uuid + "&from_id=-1", alice.token,
         "", 400, "validation"},
        {"history without before_id", "GET", "/chat/messages/history?peer_mc_uuid=" + bob.uuid, alice.token,
         "", 400, "validation"},
        {"history of an unknown peer", "GET", "/chat/messages/history?peer_mc_uuid=x&before_id=5",
         alice.token, "", 404, "player_not_found"},
    };
    const auto before = fetch(alice, bob.uuid).json;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectError(request(c.method, c.path, c.token, c.body), c.status, c.code);
    }
    EXPECT_EQ(fetch(alice, bob.uuid).json, before);
    EXPECT_EQ(fetch(bob, carol.uuid).json["messages"].size(), 1u);

    // The limit counts characters, not bytes; and a message to either of a player's game
    // accounts reaches the same conversation.
    const auto longest = send(alice, bob.uuid, japanese2000);
    ASSERT_EQ(longest.status, 200) << longest.body;
    ASSERT_EQ(post("/account/links/minecraft", bob.token,
                   {{"otp_code", linkCode("bob_sub", "00000000-0000-4000-8000-00000000b0b2")},
                    {"account_type", "sub"}})
                  .status,
              200);
    ASSERT_EQ(send(alice, "00000000-0000-4000-8000-00000000b0b2", "to the sub").status, 200);
    const auto after = fetch(alice, bob.uuid).json["messages"];
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0]["id"], mine);
    EXPECT_EQ(after[2]["body"], japanese2000);
    EXPECT_EQ(after[3]["body"], "to the sub");
    EXPECT_EQ(fetch(alice, "00000000-0000-4000-8000-00000000b0b2").json["messages"], after);
}

TEST_F(Chat, AConversationOutlivesThePeersUnlink)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    say(bob, alice, "before unlinking");
    ASSERT_EQ(request("DELETE", "/account/links/minecraft", bob.token, Json{{"account_type", "main"}}.dump())
                  .status,
              200);

    const auto list = conversations(alice);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["peer_mc_uuid"], nullptr);
    EXPECT_EQ(list[0]["peer_mc_name"], nullptr);
    EXPECT_EQ(list[0]["last_message"], "before unlinking");
    EXPECT_EQ(list[0]["unread"], 1);
    expectError(fetch(alice, bob.uuid), 404, "player_not_found");
    expectError(send(alice, bob.uuid, "still there?"), 404, "player_not_found");
    expectError(send(bob, alice.uuid, "I cannot write now"), 400, "validation");
    EXPECT_EQ(conversations(bob)[0]["peer_mc_uuid"], alice.uuid) << "bob still reads his conversations";

    // Linked again with another player, the same conversation is back under the new name.
    ASSERT_EQ(post("/account/links/minecraft", bob.token,
                   {{"otp_code", linkCode("Bob_new", "00000000-0000-4000-8000-0000000b0b0b")},
                    {"account_type", "main"}})
                  .status,
              200);
    EXPECT_EQ(conversations(alice)[0]["peer_mc_name"], "Bob_new");
    EXPECT_EQ(fetch(alice, "00000000-0000-4000-8000-0000000b0b0b").json["messages"][0]["body"],
              "before unlinking");
}

TEST_F(Chat, TheControlApiSendsAsAnotherPlayer)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto sent =
        post("/dev/accounts/bob/chat-messages", {}, {{"to_mc_uuid", alice.uuid}, {"body", "from a test"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    const auto messages = fetch(alice, bob.uuid).json["messages"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["id"], sent.json["id"]);
    EXPECT_EQ(messages[0]["sender_account_id"], bob.id);

    expectError(post("/dev/accounts/nobody/chat-messages", {}, {{"to_mc_uuid", alice.uuid}, {"body", "x"}}),
                404, "account_not_found");
    expectError(post("/dev/accounts/bob/chat-messages", {}, {{"to_mc_uuid", alice.uuid}, {"body", ""}}), 400,
                "validation");
    expectError(request("POST", "/dev/accounts/bob/chat-messages", {},
                        Json{{"to_mc_uuid", alice.uuid}, {"body", "x"}}.dump(), "text/plain"),
                403, "forbidden");
}

TEST_F(Chat, FaultSettingsAreCheckedAndClearedByReset)
{
    const Json off = {{"active", false},   {"delay_ms", 0},           {"drop_rate", 0.0},
                      {"error_rate", 0.0}, {"wrong_delta_rate", 0.0}, {"seed", nullptr}};
    EXPECT_EQ(get("/dev/faults/chat", {}).status, 403)
        << "control calls need the control header or a JSON body";
    EXPECT_EQ(control("GET", "/dev/faults/chat").json, off);
    for (const Json &bad :
         {Json{{"drop_rate", 1.5}}, Json{{"error_rate", -0.1}}, Json{{"wrong_delta_rate", "half"}},
          Json{{"delay_ms", 30001}}, Json{{"delay_ms", 0.5}}, Json{{"seed", -1}}}) {
        SCOPED_TRACE(bad.dump());
        expectError(setFaults(bad), 400, "validation");
    }
    const auto set = setFaults({{"delay_ms", 5}, {"error_rate", 0.25}, {"seed", 42}});
    EXPECT_EQ(set.json, Json({{"active", true},
                              {"delay_ms", 5},
                              {"drop_rate", 0.0},
                              {"error_rate", 0.25},
                              {"wrong_delta_rate", 0.0},
                              {"seed", 42}}));
    EXPECT_TRUE(setFaults(Json::object()).json["seed"].is_number_integer()) << "a seed is drawn and answered";
    EXPECT_EQ(control("DELETE", "/dev/faults/chat").json, off);
    ASSERT_EQ(setFaults({{"error_rate", 1}}).status, 200);
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", false}}).status, 200);
    EXPECT_EQ(control("GET", "/dev/faults/chat").json, off);
}

TEST_F(Chat, ErrorsAndDropsHitOnlyChatRoutesAndChangeNothing)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto sendRaw = [&]() {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5, 0);
        const httplib::Headers headers = {{"Authorization", "Bearer " + alice.token}};
        return client.Post("/chat/messages", headers, Json{{"to_mc_uuid", bob.uuid}, {"body", "lost"}}.dump(),
                           "application/json");
    };

    ASSERT_EQ(setFaults({{"error_rate", 1}}).status, 200);
    expectError(send(alice, bob.uuid, "lost"), 500, "internal");
    expectError(fetch(alice, bob.uuid), 500, "internal");
    EXPECT_EQ(get("/account/me", alice.token).status, 200);
    EXPECT_EQ(
        post("/dev/accounts/bob/chat-messages", {}, {{"to_mc_uuid", alice.uuid}, {"body", "control"}}).status,
        200)
        << "the control API is no chat route";

    ASSERT_EQ(setFaults({{"drop_rate", 1}}).status, 200);
    const auto dropped = sendRaw();
    EXPECT_FALSE(dropped) << "answered " << (dropped ? dropped->status : 0);
    EXPECT_EQ(get("/account/me", alice.token).status, 200);

    clearFaults();
    const auto after = sendRaw();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    const auto messages = fetch(alice, bob.uuid).json["messages"];
    ASSERT_EQ(messages.size(), 2u) << "neither the failed nor the dropped send was kept";
    EXPECT_EQ(messages[0]["body"], "control");
}

TEST_F(Chat, ASeedReplaysTheSameFaults)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto run = [&] {
        EXPECT_EQ(setFaults({{"drop_rate", 0.3}, {"error_rate", 0.3}, {"seed", 7}}).status, 200);
        std::string outcomes;
        for (int i = 0; i < 30; ++i) {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(5, 0);
            const auto result = client.Get(("/chat/messages?peer_mc_uuid=" + bob.uuid).c_str(),
                                           {{"Authorization", "Bearer " + alice.token}});
            outcomes += !result ? 'D' : result->status == 500 ? 'E' : result->status == 200 ? '.' : '?';
        }
        return outcomes;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    EXPECT_NE(first.find('D'), std::string::npos) << first;
    EXPECT_NE(first.find('E'), std::string::npos) << first;
    EXPECT_NE(first.find('.'), std::string::npos) << first;
    EXPECT_EQ(first.find('?'), std::string::npos) << first;
}

TEST_F(Chat, AWrongDeltaDoesNotAddUp)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    const auto first = say(alice, bob, "one");
    ClientWindow window;
    ASSERT_EQ(poll(alice, bob, window), "window");
    ASSERT_EQ(setFaults({{"wrong_delta_rate", 1}}).status, 200);

    ClientWindow copy = window;
    EXPECT_EQ(poll(alice, bob, copy), "mismatch")
        << "an unchanged window becomes a difference that repeats a message";
    say(bob, alice, "two");
    copy = window;
    EXPECT_EQ(poll(alice, bob, copy), "mismatch");
    remove(alice, first);
    copy = window;
    EXPECT_EQ(poll(alice, bob, copy), "mismatch");
    // With no known window there is nothing to spoil: the whole window comes.
    copy = ClientWindow{};
    EXPECT_EQ(poll(alice, bob, copy), "window");

    clearFaults();
    EXPECT_EQ(poll(alice, bob, window), "delta");
    EXPECT_EQ(window.ids(), serverWindow(alice, bob, window));
}

TEST_F(Chat, ADelayedRequestDoesNotHoldUpOthers)
{
    const auto alice = user("alice");
    const auto bob = user("bob");
    ASSERT_EQ(setFaults({{"delay_ms", 1500}}).status, 200);
    std::atomic<bool> done{false};
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration took{};
    std::thread slow([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        const auto result = client.Get(("/chat/messages?peer_mc_uuid=" + bob.uuid).c_str(),
                                       {{"Authorization", "Bearer " + alice.token}});
        status = result ? result->status : -1;
        took = std::chrono::steady_clock::now() - start;
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Routes that need the database answer while the chat request waits: well before its delay
    // is over (with a wide margin; this is no speed goal).
    const auto meStart = std::chrono::steady_clock::now();
    EXPECT_EQ(get("/account/me", alice.token).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - meStart, std::chrono::milliseconds(750));
    EXPECT_FALSE(done.load()) << "the delayed request was not delayed";
    slow.join();
    EXPECT_EQ(status, 200);
    EXPECT_GE(took, std::chrono::milliseconds(1500));
}

TEST_F(Chat, TheSeedHasConversations)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const User sakura{"seed-sakura", makeToken("seed-sakura"), "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a01"};
    const auto list = conversations(sakura);
    ASSERT_EQ(list.size(), 3u) << list;
    EXPECT_EQ(list[0]["peer_mc_name"], "KuroNeko_zlr");
    EXPECT_EQ(list[0]["unread"], 2);
    EXPECT_EQ(list[1]["peer_mc_name"], "mint_tea");
    EXPECT_EQ(list[1]["unread"], 0);
    EXPECT_EQ(list[2]["peer_mc_uuid"], nullptr);
    EXPECT_EQ(list[2]["peer_mc_name"], nullptr);

    const User kuro{"seed-kuro", makeToken("seed-kuro"), "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a02"};
    ClientWindow window;
    ASSERT_EQ(poll(sakura, kuro, window), "window");
    EXPECT_EQ(window.messages.size(), 10u) << "the deleted message is not shown";
    EXPECT_EQ(conversations(sakura)[0]["unread"], 0);
    EXPECT_EQ(conversations(kuro).size(), 2u);
}

/*
 * Checks how big a model request is and how a chat's history is trimmed to fit a byte limit.
 * genai::wireSize must count exactly the bytes of the compact JSON text. makeRoomFor shrinks a
 * chat's history until the next message fits a byte limit, then returns the size it reached. The
 * fixture builds a GenerativeModel on a service set to a local address, whose callback coroutine
 * yields no value. The tests therefore exercise only the size arithmetic and the edits to the
 * history.
 */
#include <memory>
#include <string>

#include <QByteArray>
#include <gtest/gtest.h>

#include "app/scribe/ai/request_size.h"
#include "genai/generative_ai.h"
#include "genai/wire_size.h"

namespace zovra::app::ai {
namespace {

using genai::Content;
using genai::Json;
using genai::Part;

TEST(RequestSizeTest, WireSizeIsTheLengthOfTheSentText) {
  // The samples cover every JSON kind, escaped characters including a control byte, multibyte
  // UTF-8, and a long base64 payload shaped like inline media.
  const Json samples[] = {
      Json::parse(R"({"a": [1, 2.5, -3e-7, true, false, null], "b": {"c": "d"}, "e": [], "f": {}})"),
      Json{{"text", "quote \" backslash \\ newline \n tab \t bell \x07 unicode \xc3\xa9 \xe2\x82\xac"}},
      Json{{"inlineData", {{"mimeType", "audio/wav"}, {"data", QByteArray(1000, '\x7f').toBase64().toStdString()}}}},
  };
  for (const auto& json : samples) {
    // The expected length is the compact dump: indent -1, UTF-8 bytes kept rather than escaped,
    // and invalid UTF-8 replaced.
    EXPECT_EQ(genai::wireSize(json), json.dump(-1, ' ', false, Json::error_handler_t::replace).size()) << json.dump();
  }
}

class MakeRoomTest : public ::testing::Test {
 protected:
  std::shared_ptr<genai::GenerativeAi> service =
      genai::GenerativeAi::create({"http://127.0.0.1:9", "demo", "key", "app"}, [] {
        return []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; }();
      });
  genai::GenerativeModel model{service, "us", "gemini", "Be brief.", {}};

  // Each medium is filled with 'x' so its size is known. 3000 raw bytes become 4000 base64
  // characters in the request.
  static Part media(const char* type, int bytes) { return Part::inlineData(type, QByteArray(bytes, 'x')); }
  static Content modelTurn(const char* text) { return Content::fromJson(Json{{"role", "model"}, {"parts", {{{"text", text}}}}}); }
};

TEST_F(MakeRoomTest, OldMediaGiveWayOldestFirstAndTheirTextStays) {
  // The history is priming, a user turn with two media, a model reply, a user turn with one
  // medium, and a model reply. Only indexes 1 and 3 hold media.
  auto chat = model.startChat({Content::user({Part::text("priming")}),
                               Content::user({media("audio/wav", 3000), media("image/jpeg", 3000), Part::text("first")}),
                               modelTurn("one"),
                               Content::user({media("audio/wav", 3000), Part::text("second")}), modelTurn("two")});
  const Content next = Content::user({media("audio/wav", 3000), Part::text("third")});
  // This untrimmed size is the baseline for the three limits below.
  const std::size_t full = chat->requestSize(next);

  // Room enough: nothing changes.
  EXPECT_EQ(makeRoomFor(*chat, next, full), full);
  EXPECT_EQ(chat->history()[1].parts().size(), 3u);
  EXPECT_TRUE(chat->history()[1].parts()[0].toJson().contains("inlineData"));

  // Short of room by one byte: only the oldest turn's media go.
  const std::size_t fitted = makeRoomFor(*chat, next, full - 1);
  EXPECT_LT(fitted, full - 1);
  EXPECT_EQ(fitted, chat->requestSize(next));
  const auto first = chat->history()[1].parts();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0].text().value_or("").find("[audio/wav sent earlier"), std::string::npos);
  EXPECT_NE(first[1].text().value_or("").find("[image/jpeg sent earlier"), std::string::npos);
  EXPECT_EQ(first[2].text(), "first");
  EXPECT_TRUE(chat->history()[3].parts()[0].toJson().contains("inlineData"));

  // Too little room for anything: every old medium goes, the new message stays whole.
  const std::size_t least = makeRoomFor(*chat, next, 10);
  EXPECT_GT(least, 4000u);
  EXPECT_FALSE(chat->history()[3].parts()[0].toJson().contains("inlineData"));
  EXPECT_EQ(chat->history()[3].parts()[1].text(), "second");
  // Model turns are never altered.
  EXPECT_EQ(chat->history()[4], modelTurn("two"));
}

}  // namespace
}  // namespace zovra::app::ai

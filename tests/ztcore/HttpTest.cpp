#include <gmock/gmock.h>

#include "tests/support/Bytes.h"
#include "tests/support/SocketServer.h"
#include "tests/support/System.h"
#include "tests/support/TempFolder.h"
#include "ztcore/CHttp.h"

namespace {

using testing::HasSubstr;
using namespace testsupport;

const std::string done = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone";

std::string answer(const std::string& status, const std::string& body, const std::string& headers = {}) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string redirect(const std::string& location) {
  return answer("307 Temporary Redirect", "", "Location: " + location + "\r\n");
}

SocketServer::Script answering(std::string bytes) {
  return [bytes](Connection& connection) {
    connection.readRequest();
    connection.send(bytes);
  };
}

SocketServer::Script recording(std::string& request) {
  return [&request](Connection& connection) {
    const std::string got = connection.readRequest();
    if (got.empty()) return;  // curl's own second try, which ends before it sends anything
    request = got;
    connection.send(done);
  };
}

// One request of one section.
CHttp::ResponseResult attempt(CHttp& http, const std::wstring& url, const std::string& content = "text",
                              unsigned timeout = 5000, int64_t size = CHttp::Chunked) {
  CHttp::ResponseResult result = http.OpenConnect(url.c_str(), CHttp::Post, size, CHttp::MultipartForm);
  if (result == CHttp::Success) result = http.AddPostSection("a", nullptr, nullptr, nullptr);
  if (result == CHttp::Success) result = http.AppendData(content.data(), content.size());
  if (result == CHttp::Success) result = http.AppendData("\r\n", 2);
  if (result == CHttp::Success) result = http.EndPostSection();
  if (result == CHttp::Success) result = http.CheckResponseHeader(timeout);
  return result;
}

// Begins anew as long as it is asked for.
void post(CHttp& http, const std::wstring& url, const std::string& content = "text") {
  while (attempt(http, url, content) == CHttp::StartAgain) {
  }
}

std::string bodyOf(const CHttp& http) {
  tovin::WideString body;
  http.GetErrorMessageBody(body);
  return tovin::wideToUtf8(body.view());
}

class Http : public testing::Test {
 protected:
  CHttp http_{1};
  // No proxy of the machine gets any of this.
  ScopedVariable noProxy_{"no_proxy", "*"};
};

TEST_F(Http, FormIsFramedAsMultipart) {
  std::string request;
  SocketServer server({recording(request)});
  ASSERT_EQ(http_.OpenConnect(server.url().c_str(), 1, -1, 2), CHttp::Success);
  http_.AddPostSection("FileName", nullptr, nullptr, nullptr);
  http_.AppendData("a\r\n", 3);
  http_.AddPostSection("q\"\r\n", "text/plain", "\xC3\xA9\"\r\nX: 1", "deflate");
  http_.AppendData(nullptr, 0);
  http_.AppendData("\r\n", 2);
  ASSERT_EQ(http_.EndPostSection(), CHttp::Success);
  ASSERT_EQ(http_.CheckResponseHeader(5000), CHttp::Success);
  EXPECT_EQ(bodyOf(http_), "done");
  const size_t mark = request.find("boundary=") + 9;
  const std::string boundary = request.substr(mark, request.find("\r\n", mark) - mark);
  EXPECT_THAT(request, HasSubstr("POST /upload HTTP/1.1\r\n"));
  EXPECT_THAT(request, HasSubstr("Content-Type: multipart/form-data; boundary=---"));
  EXPECT_THAT(request, HasSubstr("Transfer-Encoding: chunked\r\n"));
  EXPECT_THAT(request, testing::Not(HasSubstr("Expect")));
  EXPECT_EQ(
      request.substr(request.find("\r\n\r\n") + 4),
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"FileName\"\r\n\r\na\r\n--" + boundary +
          "\r\nContent-Disposition: form-data; name=\"q%22%0D%0A\"; filename=\"\xC3\xA9%22%0D%0AX: 1\"\r\n"
          "Content-Type: text/plain\r\nContent-Encoding: deflate\r\n\r\n\r\n--" +
          boundary + "--\r\n");
}

TEST_F(Http, ConsentIsWaitedForWhenAskedFor) {
  std::string head, body;
  SocketServer server({[&](Connection& connection) {
    head = connection.readHead();
    connection.send("HTTP/1.1 100 Continue\r\n\r\n");
    body = connection.readBody();
    connection.send(done);
  }});
  EXPECT_EQ(attempt(http_, server.url(), "text", 5000, CHttp::ChunkedAfterContinue), CHttp::Success);
  EXPECT_THAT(head, HasSubstr("Expect: 100-continue\r\n"));
  EXPECT_THAT(body, HasSubstr("text"));
}

TEST_F(Http, RefusalBeforeOrInTheBodyIsToldAsAnswered) {
  for (const int64_t size : {CHttp::ChunkedAfterContinue, CHttp::Chunked}) {
    SocketServer server({[&](Connection& connection) {
      connection.readHead();
      connection.send(answer("413 Payload Too Large", "big"));
      if (size == CHttp::Chunked) connection.readBody();
    }});
    const std::string content(50'000'000, 'x');
    EXPECT_EQ(messageOf([&] { attempt(http_, server.url(), content, 5000, size); }),
              "The server answered 413 Payload Too Large");
    EXPECT_EQ(bodyOf(http_), "big");
  }
}

TEST_F(Http, AnswersThatAreNoSuccessAreRaised) {
  const std::pair<std::string, std::string> rows[] = {
      {answer("404 Not Found", "?"), "The server answered 404 Not Found"},
      {answer("500", ""), "The server answered 500"},
      {answer("302 Found", "", "Location: /other\r\n"), "The server answered 302 Found"},
      {answer("307 Temporary Redirect", ""), "The server answered 307 Temporary Redirect"},
      {answer("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"x\"\r\n"),
       "The server answered 401 Unauthorized"},
      {redirect("ftp://127.0.0.1/"), "Malformed URL ftp://127.0.0.1/: the scheme is neither http nor https"}};
  for (const auto& [bytes, message] : rows) {
    SocketServer server({answering(bytes)});
    EXPECT_EQ(messageOf([&] { post(http_, server.url()); }), message);
    EXPECT_EQ(server.connections(), 1u);
  }
}

TEST_F(Http, RedirectionSendsTheWholeFormAgain) {
  std::string first, second;
  SocketServer server({[&](Connection& connection) {
    first = connection.readRequest();
    connection.send(redirect("/other?x=1"));
    second = connection.readRequest();  // the connection was kept
    connection.send(done);
  }});
  EXPECT_EQ(attempt(http_, server.url()), CHttp::StartAgain);
  expectMessage(L"No request is open", [&] { http_.AppendData("x", 1); });
  EXPECT_EQ(attempt(http_, server.url()), CHttp::Success);
  EXPECT_THAT(second, HasSubstr("POST /other?x=1 HTTP/1.1\r\n"));
  EXPECT_THAT(second, HasSubstr("\r\n\r\ntext\r\n--"));
}

TEST_F(Http, ChallengeIsAnsweredFromTheUrl) {
  const std::string challenge = answer("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"x\"\r\n");
  std::string first, second;
  SocketServer server({[&](Connection& connection) {
    first = connection.readRequest();
    connection.send(challenge);
    second = connection.readRequest();
    connection.send(challenge);
  }});
  const std::wstring url = server.url(L"/", L"al%40ice:s:x@");
  EXPECT_EQ(attempt(http_, url), CHttp::StartAgain);
  EXPECT_THAT(first, testing::Not(HasSubstr("Authorization")));
  EXPECT_EQ(messageOf([&] { attempt(http_, url); }), "The server answered 401 Unauthorized");
  EXPECT_THAT(second, HasSubstr("Authorization: Basic YWxAaWNlOnM6eA==\r\n"));
}

TEST_F(Http, KeptConnectionThatDiedIsNoFailure) {
  const std::string content(5'000'000, 'x');  // more than curl takes at once
  std::string request;
  SocketServer server({[&](Connection& connection) {
                         connection.readRequest();
                         connection.send(redirect("/other"));
                         connection.readHead();  // of the second request, which is not answered
                       },
                       recording(request), recording(request)});
  post(http_, server.url(), content);
  EXPECT_NE(request.find(content), std::string::npos);
}

TEST_F(Http, NewConnectionThatDiesIsAFailure) {
  const std::pair<const char*, SocketServer::Script> rows[] = {
      {"closed at once", [](Connection&) {}},
      {"closed behind the head", [](Connection& connection) { connection.readHead(); }},
      {"closed behind the form", answering("")},
      {"closed in the answer", answering("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf")},
      {"closed in its chunks", answering("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nha")},
      {"closed in its head", answering("HTTP/1.1 200 OK\r\nContent-Le")},
      {"closed in its status", answering("HTTP/1.1 20")},
      {"nonsense", answering("no HTTP at all\r\n\r\n")}};
  for (const auto& [what, script] : rows) {
    SocketServer server({script});
    EXPECT_THAT(messageOf([&] { post(http_, server.url(), std::string(1'000'000, 'x')); }),
                HasSubstr("The request to http://127.0.0.1:"))
        << what;
    EXPECT_EQ(server.connections(), 1u) << what;
  }
}

// Afresh for each request, whatever became of the one before.
TEST_F(Http, NewStartsAreCounted) {
  const std::string answers[] = {redirect("/again"), answer("417 Expectation Failed", "")};
  for (const std::string& bytes : answers) {
    std::atomic<int> heads = 0;
    const auto script = [&](Connection& connection) {
      for (std::string head; !(head = connection.readHead()).empty();) {
        ++heads;
        if (head.find("Expect: ") == std::string::npos) connection.readBody();
        connection.send(bytes);
      }
    };
    SocketServer server(std::vector<SocketServer::Script>(40, script));
    CHttp http(1);  // its kept connection goes before the server does
    for (int request = 1; request < 4; ++request) {
      const std::string message = messageOf([&] {
        while (attempt(http, server.url(), "text", 5000, CHttp::ChunkedAfterContinue) == CHttp::StartAgain) {
        }
      });
      if (bytes == answers[0]) {
        EXPECT_THAT(message, HasSubstr("was to be sent again more than 5 times"));
        EXPECT_EQ(heads, 6 * request);
      } else {
        EXPECT_EQ(message, "The server answered 417 Expectation Failed");
        EXPECT_EQ(heads, 2 * request);
      }
    }
  }
}

TEST_F(Http, RedirectionIsForItsRequestOnly) {
  std::vector<std::string> lines;
  SocketServer server({[&](Connection& connection) {
    for (const std::string& bytes : {redirect("/other"), done, done}) {
      const std::string request = connection.readRequest();
      lines.push_back(request.substr(0, request.find(" HTTP")));
      connection.send(bytes);
    }
  }});
  post(http_, server.url());
  post(http_, server.url());
  EXPECT_THAT(lines, testing::ElementsAre("POST /upload", "POST /other", "POST /upload"));
}

TEST_F(Http, ProxyAsksForDigest) {
  if (answeredChallenges().back() != "digest") GTEST_SKIP() << "Digest is not answered here";
  const std::string challenge =
      answer("407 Proxy Authentication Required", "",
             "Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\", qop=\"auth\"\r\n");
  std::string last;
  SocketServer proxy({[&](Connection& connection) {
    for (const std::string& bytes : {challenge, challenge, done}) {
      last = connection.readHead();
      if (last.find("Content-Length: 0\r\n") == std::string::npos) connection.readBody();
      connection.send(bytes);
    }
  }});
  const ScopedVariable none("no_proxy", "");
  const std::wstring url = proxy.url(L"", L"ann:secret@");
  const ScopedVariable variable("http_proxy", tovin::wideToUtf8(url));
  post(http_, L"http://server.invalid/upload");
  EXPECT_THAT(last, HasSubstr("Proxy-Authorization: Digest username=\"ann\""));
}

TEST_F(Http, MessagesHoldNoCredentials) {
  const std::pair<const wchar_t*, const char*> urls[] = {
      {L"http://ann:secret@host:99999/", "Malformed URL http://host:99999/: "},
      {L"ftp://ann:secret@host/", "Malformed URL ftp://host/: "},
      {L"http://ann:sec/r@et@host/", "Malformed URL http://host/: "},
      {L"ann:secret@host:x", "Malformed URL host:x: "}};
  for (const auto& [url, beginning] : urls)
    EXPECT_THAT(messageOf([&] { http_.OpenConnect(url, 1, -1, 2); }), testing::StartsWith(beginning));
  const ScopedVariable none("no_proxy", "");
  for (const char* proxy : {"foo://ann:secret@proxy", "ann:secret@", "http://ann:secret@proxy.invalid:1"}) {
    const ScopedVariable variable("http_proxy", proxy);
    const std::string message = messageOf([&] { post(http_, L"http://127.0.0.1:1/"); });
    EXPECT_THAT(message, HasSubstr(" failed: "));
    EXPECT_THAT(message, testing::Not(HasSubstr("secret"))) << proxy;
  }
}

TEST_F(Http, ServerThatTakesNothingIsGivenUp) {
  SocketServer server({[&](Connection& connection) { connection.hold(server.stopping()); }});
  http_.SetTimeouts(5000, 200);
  EXPECT_EQ(messageOf([&] { post(http_, server.url(), std::string(50'000'000, 'x')); }),
            "The server took no data for 200 ms");
  expectMessage(L"No request is open", [&] { http_.CheckResponseHeader(1); });
}

TEST_F(Http, ServerThatDoesNotAnswerIsGivenUp) {
  SocketServer server({[&](Connection& connection) { connection.hold(server.stopping()); }});
  EXPECT_EQ(messageOf([&] { attempt(http_, server.url(), "text", 200); }),
            "The server did not answer within 200 ms");
}

TEST_F(Http, AnswerWithoutEndCountsByItsHead) {
  SocketServer server({[&](Connection& connection) {
    connection.readRequest();
    connection.send("HTTP/1.1 403 Forbidden\r\nContent-Length: 99\r\n\r\nhalf");
    connection.hold(server.stopping());
  }});
  EXPECT_EQ(messageOf([&] { attempt(http_, server.url(), "text", 300); }),
            "The server answered 403 Forbidden");
  EXPECT_EQ(bodyOf(http_), "half");
}

TEST_F(Http, BodyOfAnAnswerIsBoundedAndOfEitherEncoding) {
  const std::string huge(3 << 20, 'x');
  SocketServer server({answering(answer("500 No", "caf\xE9")), answering(answer("500 No", "caf\xC3\xA9")),
                       answering(answer("500 No", huge))});
  const size_t sizes[] = {5, 5, 1 << 20};
  for (size_t size : sizes) {
    CHttp http(1);
    EXPECT_EQ(messageOf([&] { attempt(http, server.url()); }), "The server answered 500 No");
    EXPECT_EQ(bodyOf(http).size(), size);
  }
}

TEST_F(Http, WrongUseIsRefused) {
  for (const wchar_t* url : {L"", L"atlas", L"ftp://127.0.0.1/", L"http://", L"file:///etc/passwd",
                             L"http://[::1", static_cast<const wchar_t*>(nullptr)}) {
    EXPECT_THAT(messageOf([&] { http_.OpenConnect(url, 1, -1, 2); }), HasSubstr("Malformed URL"));
  }
  expectMessage(L"Unknown HTTP verb 2", [&] { http_.OpenConnect(L"http://127.0.0.1", 2, -1, 2); });
  expectMessage(L"Unknown type of form data 1", [&] { http_.OpenConnect(L"http://127.0.0.1", 1, -1, 1); });
  expectMessage(L"A body's size is -1 or -2, not 5",
                [&] { http_.OpenConnect(L"http://127.0.0.1", 1, 5, 2); });
  expectMessage(L"No request is open", [&] { http_.AddPostSection("a", nullptr, nullptr, nullptr); });
  expectMessage(L"No request is open", [&] { http_.EndPostSection(); });
  EXPECT_EQ(bodyOf(http_), "");
}

}  // namespace

// The network receivers driven through their message seams (see netfuzz.h).
#include "common/netfuzz.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzzenv.h"
#include "kernel/zipcaddress.h"
#include "kernel/zkernelserver.h"
#include "network/znetclient.h"
#include "network/znetmessage.h"
#include "network/znetserver.h"
#include "network/znetworkpackage.h"
#include "network/zsessionclient.h"
#include "network/zsessionclientcontext.h"
#include "network/zsessionserver.h"
#include "network/zsessionservercontext.h"

namespace netfuzz {

namespace {

void Check(bool ok, const char* what) {
  // Aborting turns a broken property into a crash that libFuzzer records along with its input.
  if (!ok) {
    fprintf(stderr, "netfuzz: %s\n", what);
    abort();
  }
}

// Fixed identifiers shared by the receivers and the seeds.
const char* const G1 = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* const G2 = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const char* const G3 = "16fd2706-8baf-433b-82eb-8c7fada847da";

// The process's kernel with the network classes, "self" on loopback, and a net client to start.
zKernelServer* Kernel() {
  // The static lambda runs once per process. It adds the network classes to the shared kernel,
  // sets broadcast and local addresses on loopback, and creates the net client at
  // /sys/servers/netclient.
  static zKernelServer* ks = [] {
    zKernelServer* k = zfuzz::Kernel();
    k->AddPackage(znetwork_package);
    zIpcAddress::SetBroadcastAddress("127.255.255.255");
    zIpcAddress::SetLocalAddressSource([](std::vector<uint32_t>& out) {
      out.assign(1, 0x0100007fu);
      return true;
    });
    k->New("znetclient", "/sys/servers/netclient");
    return k;
  }();
  return ks;
}

// The NUL-separated messages of an input.
std::vector<std::string> Split(const uint8_t* data, size_t size) {
  std::vector<std::string> out;
  size_t start = 0;
  // Every NUL ends a message, and so does the end of the input. Only a non-empty tail is kept, so
  // "a\0" gives just "a", "\0" gives one empty message, "a\0\0b" gives "a", "" and "b", and an
  // empty input gives none.
  for (size_t i = 0; i <= size; i++) {
    if (i == size || data[i] == 0) {
      if (i > start || i < size) out.emplace_back((const char*)data + start, i - start);
      start = i + 1;
    }
  }
  return out;
}

void RunParser(const std::vector<std::string>& msgs) {
  for (const std::string& m : msgs) {
    zNetMessage msg(m.c_str());
    Check(strpbrk(msg.GetKeyword(), " \t") == nullptr, "a keyword with a blank");
    zString out;
    // The low bit of each of the first 64 bytes chooses the next read, a value or a token, so the
    // input also steers the order of reads on its own message.
    for (size_t i = 0; i < m.size() && i < 64; i++) {
      const bool value = (m[i] & 1) != 0;
      if (value) {
        if (msg.NextValue(out)) Check(!strpbrk(out.Get(), "[]") && out.Length() > 0, "a value with brackets");
      } else if (msg.NextToken(out)) {
        Check(!strpbrk(out.Get(), " \t") && out.Length() > 0, "a token with a blank");
      }
    }
    zString formatted;
    // The length bound is checked only when Format reports success.
    if (zNetMessage::Format(formatted, "%s", m.c_str())) Check(formatted.Length() <= zNetMessage::MaxLength, "overlong");
    // These results are not checked; only crashes and sanitizer errors count.
    zNetMessage::IsValidName(m.c_str());
    zNetMessage::IsValidValue(m.c_str());
    zNetMessage::IsUnicastAddress(m.c_str());
    zGuid::IsValidText(m.c_str());
  }
}

// The position <n> of a name "Client<n>_<rest>" and where <rest> starts, or -1.
int PositionOf(const char* name, const char*& rest) {
  if (0 != strncmp(name, "Client", 6) || !isdigit((unsigned char)name[6])) return -1;
  char* end = nullptr;
  const long pos = strtol(name + 6, &end, 10);
  if (*end != '_' || pos > 1000) return -1;
  rest = end + 1;
  return (int)pos;
}

// Outside a Trigger the server's positions are written at once: each client's
// position is "joined" (its own "Status" does not count) with each of its
// attributes, and the positions without a client hold nothing but "open".
void CheckPositions(const zSessionServer& s) {
  const int n = s.GetNumClients();
  for (int i = 0; i < n; i++) {
    const std::string at = "Client" + std::to_string(i) + "_";
    const char* status = s.GetServerAttr((at + "Status").c_str());
    Check(status && 0 == strcmp(status, "joined"), "a client's position is not joined");
    zSessionAttrPool& attrs = s.GetClientAt(i)->GetClientAttrs();
    for (int a = 0; a < attrs.GetNumAttrs(); a++) {
      const char* name;
      const char* val;
      attrs.GetAt(a, name, val);
      if (0 == strcmp(name, "Status")) continue;
      const char* mirrored = s.GetServerAttr((at + name).c_str());
      Check(mirrored && 0 == strcmp(mirrored, val), "a client's attribute is not at its position");
    }
  }
  const zSessionAttrPool& all = s.GetServerAttrs();
  for (int a = 0; a < all.GetNumAttrs(); a++) {
    const char* name;
    const char* val;
    all.GetAt(a, name, val);
    const char* rest = nullptr;
    const int pos = PositionOf(name, rest);
    // Names that are not positions (-1) and the positions of current clients are skipped, so only
    // positions from n upward are held to "open".
    if (pos < n) continue;
    Check(0 == strcmp(rest, "Status") && 0 == strcmp(val, "open"), "a position without a client holds something");
  }
}

void RunSessionServer(const std::vector<std::string>& msgs) {
  zSessionServer s;
  s.SetAppName("Fuzz");
  s.SetAppVersion("1");
  s.SetMaxNumClients(3);
  int sent = 0;
  s.SetSendHook([&](int, const char* m) {
    Check(strlen(m) <= (size_t)zNetMessage::MaxLength, "an overlong message went out");
    sent++;
  });
  s.OpenDetached();
  double t = 0.0;
  for (const std::string& m : msgs) {
    if (m.empty()) continue;
    // The first byte steers the run. 0x80 advances time 0.7 and triggers; 0x40 sets the maximum to
    // 1 plus bits 4 and 5; 0x20 closes a connection; the low two bits pick connection 0 to 3. The
    // text starts after this byte. For example, 0xc3 triggers, sets the maximum to 1 + (12 & 3) =
    // 1, and speaks on connection 3.
    const unsigned char c = (unsigned char)m[0];
    if (c & 0x80) {
      t += 0.7;
      s.SetTime(t);
      s.Trigger();
    }
    if (c & 0x40) s.SetMaxNumClients(1 + (c >> 4 & 3));
    // The connection went away before this message (the next one on its id is a new peer).
    if (c & 0x20) s.HandleConnectionClosed(c & 3);
    s.HandleString(c & 3, m.c_str() + 1);
    // Four connection ids can exist, so there can be at most four records whatever the maximum.
    Check(s.GetNumClients() <= 4, "more records than connections");
    Check(s.GetServerAttrs().GetNumAttrs() <= zSessionServer::MaxServerAttrsFor(4), "server attributes over the cap");
    CheckPositions(s);
    for (int i = 0; i < s.GetNumClients(); i++) {
      zSessionClientContext* a = s.GetClientAt(i);
      Check(a->GetClientAttrs().GetNumAttrs() <= zSessionClientContext::MaxClientAttrs,
            "client attributes over the cap");
      for (int j = i + 1; j < s.GetNumClients(); j++) {
        const zSessionClientContext* b = s.GetClientAt(j);
        Check(a->GetIpcClientId() != b->GetIpcClientId(), "two records of one connection");
        Check(!(a->GetGuid() == b->GetGuid()), "two records of one identifier");
      }
    }
  }
  // The maximum is checked only after this last Trigger; inside the loop only the bound of four is
  // held.
  s.Trigger();
  Check(s.GetNumClients() <= s.GetMaxNumClients(), "more clients than the maximum after a Trigger");
  s.Close();
}

void RunSessionProxy(const std::vector<std::string>& msgs) {
  zSessionServerContext p;
  p.SetSessionGuid(G1);
  p.SetClientGuid(G2);
  p.SetHostName("127.0.0.1");
  p.SetPortName("FuzzSession");
  p.SetGamePortName("FuzzGame");
  p.OpenDetached();
  for (const std::string& m : msgs) {
    // Only the top bit of the first byte is read: it asks to join when the proxy is open and
    // neither joined nor already asking. The rest of that byte is ignored.
    if (!m.empty() && (m[0] & 0x80) && p.IsOpen() && !p.IsJoined()) p.JoinSession();
    const char* text = m.empty() ? "" : m.c_str() + 1;
    if (!p.HandleString(text)) break;
    Check(!(p.IsJoined() && p.IsJoinDenied()), "joined and denied at once");
    // A position that was just opened holds nothing but its status.
    zNetMessage msg(text);
    zString name, value;
    const char* rest = nullptr;
    if (msg.Is("~serverattr") && msg.NextToken(name) && msg.NextValue(value) && value == "open" &&
        PositionOf(name.Get(), rest) >= 0 && 0 == strcmp(rest, "Status")) {
      // The prefix runs up to and including the underscore, for example "Client2_". The check then
      // refuses any other attribute with that prefix.
      const std::string prefix(name.Get(), (size_t)(rest - name.Get()));
      const zSessionAttrPool& attrs = p.GetServerAttrs();
      for (int a = 0; a < attrs.GetNumAttrs(); a++) {
        const char* n;
        const char* v;
        attrs.GetAt(a, n, v);
        Check(0 != strncmp(n, prefix.c_str(), prefix.size()) || 0 == strcmp(n, name.Get()),
              "an opened position kept a value");
      }
    }
    Check(p.GetServerAttrs().GetNumAttrs() <= zSessionServerContext::MaxServerAttrs, "server attributes over the cap");
  }
  // The shared net client from Kernel is closed if this run left it open, so the next input finds
  // it as it was at the start.
  zNetClient* nc = static_cast<zNetClient*>(Kernel()->Lookup("/sys/servers/netclient"));
  if (nc && nc->IsOpen()) nc->Close();
  p.Close();
}

void RunAnnouncements(const std::vector<std::string>& msgs) {
  zSessionClient c;
  c.SetAppName("Fuzz");
  c.SetAppVersion("1");
  c.OpenDetached();
  double t = 0.0;
  for (const std::string& m : msgs) {
    if (m.empty()) continue;
    const unsigned char b = (unsigned char)m[0];
    if (b & 0x80) {
      // Time advances by 0.7 times 1 plus the low three bits, so 0x87 moves it on by 5.6 before
      // the trigger.
      t += 0.7 * (1 + (b & 7));
      c.SetTime(t);
      c.Trigger();
    }
    if ((b & 0x40) && c.GetNumServers() > 0) {
      // A message with 0x40 picks a proxy by its low two bits, modulo the count. It then joins
      // that proxy's session (0x20) or delivers the text to it, and is not read as an
      // announcement.
      zSessionServerContext* p = c.GetServerAt((b & 3) % c.GetNumServers());
      if (b & 0x20) {
        c.JoinSession(p->GetSessionGuid().Get());
      } else {
        p->Deliver(m.c_str() + 1);
      }
      continue;
    }
    c.HandleAnnouncement(m.c_str() + 1);
    Check(c.GetNumServers() <= zSessionClient::MaxServers, "proxies over the cap");
  }
  c.SetTime(t + 1.0);
  c.Trigger();
  zNetClient* nc = static_cast<zNetClient*>(Kernel()->Lookup("/sys/servers/netclient"));
  if (nc && nc->IsOpen()) nc->Close();
  c.Close();
}

void RunNetServer(const std::vector<std::string>& msgs) {
  zNetServer s;
  s.BeginClients(3);
  s.SetClientGuid(0, G1);
  s.SetClientGuid(1, G2);
  // Slots 1 and 2 share one identifier, so joins on it meet two candidate slots.
  s.SetClientGuid(2, G2);
  s.EndClients();
  s.SetSendHook([](int, const char* m) { Check(m != nullptr, "null message"); });
  s.OpenDetached();
  for (const std::string& m : msgs) {
    if (m.empty()) continue;
    const unsigned char c = (unsigned char)m[0];
    if (c & 0x80) s.Trigger();
    // The connection went away before this message.
    if (c & 0x40) s.HandleConnectionClosed(c & 3);
    // A false result from HandleString ends the run; the server is then closed below only if it is
    // still open.
    if (!s.HandleString(c & 3, m.c_str() + 1)) break;
    for (int i = 0; i < s.GetNumClients(); i++) {
      const bool connected = s.GetClientStatusAt(i) == zNetServer::Connected;
      Check(connected == (s.GetClientIdAt(i) >= 0), "a slot's connection and status disagree");
    }
  }
  if (s.IsOpen()) {
    s.Trigger();
    s.Close();
  }
}

void RunNetClient(const std::vector<std::string>& msgs) {
  zNetClient c;
  c.SetClientGuid(G3);
  c.OpenDetached();
  for (const std::string& m : msgs) {
    // Messages go in whole, with no control byte.
    if (!c.HandleString(m.c_str())) break;
    Check(c.GetClientStatus() >= zNetClient::Invalid && c.GetClientStatus() <= zNetClient::Started, "status");
  }
  if (c.IsOpen()) c.Close();
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    // Every part is followed by a NUL, so Split gives the parts back exactly; the last NUL adds no
    // empty message.
    out += p;
    out += '\0';
  }
  return out;
}

std::string S(const char* a, const char* b = "", const char* c = "") { return std::string(a) + b + c; }

}  // namespace

void Run(Receiver receiver, const uint8_t* data, size_t size) {
  // The kernel, with its network package and net client, is made before any receiver runs.
  Kernel();
  const std::vector<std::string> msgs = Split(data, size);
  switch (receiver) {
    case Parser: RunParser(msgs); break;
    case SessionServer: RunSessionServer(msgs); break;
    case SessionProxy: RunSessionProxy(msgs); break;
    case Announcements: RunAnnouncements(msgs); break;
    case NetServer: RunNetServer(msgs); break;
    case NetClient: RunNetClient(msgs); break;
  }
}

zKernelServer* NetKernel() { return Kernel(); }

void WriteSeeds(Receiver receiver, const std::string& dir) {
  const std::string ann = S("~session ", G1, " Fuzz 1 127.0.0.1 FuzzSession");
  switch (receiver) {
    case Parser:
      // Parser and NetClient seeds have no control byte; every other seed begins each message with
      // one, read as its Run function reads it.
      zfuzz::WriteSeed(dir, "messages", Join({S("~serverattr PlayerName [Anna Lee]"), "  ~kick", "~serverattr N []",
                                              "~serverattr N [a]b]", ann, "   ", S("~clientattr ", G1, " A [v]")}));
      break;
    case SessionServer:
      // For example, "\x23" closes connection 3 and then joins on it, and "\xc3" triggers, sets
      // the maximum to 1 and joins G3 on connection 3.
      zfuzz::WriteSeed(dir, "lobby", Join({S("\x01~queryserverattrs"), S("\x01~joinsession ", G1),
                                           S("\x02~joinsession ", G2), S("\x81~clientattr ", G1, " PlayerName [Anna]"),
                                           S("\x02~clientattr ", G2, " Status [x]"), S("\xc3~joinsession ", G3),
                                           S("\x01~leavesession ", G1), S("\x23~joinsession ", G2),
                                           S("\x22~joinsession ", G2)}));
      // A connection whose first message is longer than the receive buffer, then a join and a name (the message
      // server resets such a connection before it reaches the lobby; here the lobby meets it as it stands).
      zfuzz::WriteSeed(dir, "overlong-first",
                       Join({"\x01" + std::string(5000, 'x'), S("\x01~joinsession ", G1),
                             S("\x01~clientattr ", G1, " PlayerName [FromAWebPage]"), S("\x82~queryserverattrs")}));
      break;
    case SessionProxy:
      // 'x' has the top bit clear, so it only fills the control place; "\x80" also asks to join
      // first.
      zfuzz::WriteSeed(dir, "join", Join({"x~serverattr PlayerName [Host]", "\x80~joinaccepted", "x~kick",
                                          "\x80~joindenied", "\x80~joinaccepted", "x~start 127.0.0.1 FuzzGame",
                                          "x~closesession"}));
      break;
    case Announcements:
      // "\x60" joins the session of proxy 0, if there is one. "\x40" lines deliver to proxy 0, and
      // "\x87" advances time by 5.6 before the announcement is repeated.
      zfuzz::WriteSeed(dir, "announce",
                       Join({"\x01" + ann, S("\x01~session ", G2, " Fuzz 1 127.0.0.2 FuzzSession"),
                             "\x01~session 1 2 3", "\x60", "\x40~joinaccepted", "\x40~start 127.0.0.1 FuzzGame",
                             "\x87" + ann, "\x41~closesession"}));
      break;
    case NetServer:
      // Joins on G2 from connections 2 and 3 meet the two slots that share it; "\xc1" triggers,
      // closes connection 1 and joins G1 on it again.
      zfuzz::WriteSeed(dir, "game", Join({S("\x01~joinsession ", G1), S("\x02~joinsession ", G2),
                                          S("\x03~joinsession ", G2), "\x81move 1 2", S("\xc1~joinsession ", G1),
                                          "\x02~closesession"}));
      // A connection whose first message is longer than the receive buffer, then a join (see the lobby's seed).
      zfuzz::WriteSeed(dir, "overlong-first",
                       Join({"\x01" + std::string(5000, 'x'), S("\x01~joinsession ", G1), "\x81move 1 2"}));
      break;
    case NetClient:
      zfuzz::WriteSeed(dir, "game", Join({"~joinaccepted", "~start", "hello there", "~joindenied", "~closesession"}));
      break;
  }
}

}  // namespace netfuzz

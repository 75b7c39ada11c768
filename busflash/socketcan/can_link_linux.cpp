// The interfaces' links through libnl-route-3, as `ip link` reaches them:
// libnl builds each request and reads each answer into a link object; one
// request and its answer on a netlink socket of its own. Nothing here
// prints, nor does libnl; every failure is a value for the channel to word.
// Before the kernel's headers, which then leave out what it defines.
#include <net/if.h>

#include <linux/can/netlink.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netlink/attr.h>
#include <netlink/errno.h>
#include <netlink/handlers.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/object.h>
#include <netlink/route/link.h>
#include <netlink/route/link/can.h>
#include <netlink/socket.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "busflash/socketcan/can_socket.h"

namespace busflash {
namespace {

// The kernel answers at once; this only keeps a wedged kernel from hanging
// the updater.
constexpr timeval kAnswerTimeout{2, 0};
constexpr std::chrono::seconds kAnswerWait{kAnswerTimeout.tv_sec};
// Later kernels report an slcan interface whose rate slcand set as this.
constexpr std::uint32_t kBitRateUnknown = 0xFFFFFFFF;
constexpr std::string_view kCanLinkKind = "can";

template <auto Free>
struct Freed_By {
  template <typename T>
  void operator()(T* object) const {
    Free(object);
  }
};
using Socket_Owner = std::unique_ptr<nl_sock, Freed_By<nl_socket_free>>;
using Message_Owner = std::unique_ptr<nl_msg, Freed_By<nlmsg_free>>;
using Link_Owner = std::unique_ptr<rtnl_link, Freed_By<rtnl_link_put>>;
using Callbacks_Owner = std::unique_ptr<nl_cb, Freed_By<nl_cb_put>>;

// libnl writes debugging lines to stderr when NLDBG asks for them; the
// updater's stderr carries its own lines only (but for those libnl writes
// while it loads, before any of our code runs).
void Silence_Library() {
  static std::once_flag once;
  std::call_once(once, [] { nl_debug = 0; });
}

// The errno behind one of libnl's own codes: it folds the system's errno
// into them (nl_syserr2nlerr). A code that comes from no errno (a message
// out of sequence, cut short, not understood) is a fault of the protocol.
int Error_Number_Of(int library_error) {
  struct Pair {
    int library;
    int system;
  };
  static constexpr Pair kPairs[] = {
      {NLE_BAD_SOCK, EBADF},
      {NLE_EXIST, EEXIST},
      {NLE_NOADDR, EADDRNOTAVAIL},
      {NLE_OBJ_NOTFOUND, ENOENT},
      {NLE_INTR, EINTR},
      {NLE_AGAIN, EAGAIN},
      {NLE_INVAL, EINVAL},
      {NLE_NOACCESS, EACCES},
      {NLE_NOMEM, ENOMEM},
      {NLE_AF_NOSUPPORT, EAFNOSUPPORT},
      {NLE_PROTO_MISMATCH, EPROTONOSUPPORT},
      {NLE_OPNOTSUPP, EOPNOTSUPP},
      {NLE_PERM, EPERM},
      {NLE_BUSY, EBUSY},
      {NLE_RANGE, ERANGE},
      {NLE_NODEV, ENODEV},
      {NLE_MSGSIZE, EMSGSIZE},
  };
  const int code = std::abs(library_error);
  for (const Pair& pair : kPairs) {
    if (pair.library == code) return pair.system;
  }
  return EPROTO;
}

// One request's course through libnl's receive loop.
struct Exchange_State {
  // The answer, the acknowledgement or the refusal has come.
  bool ended = false;
  // The kernel's own errno when it refused; 0 otherwise.
  int error_number = 0;
  const std::function<void(nl_msg*)>* on_link = nullptr;
};

// Only the kernel (port 0) answers; what another process sends to our port
// is not heard.
int From_Kernel_Only(nl_msg* message, void*) {
  const sockaddr_nl* sender = nlmsg_get_src(message);
  return sender != nullptr && sender->nl_pid == 0 ? NL_OK : NL_SKIP;
}

int On_Message(nl_msg* message, void* state_pointer) {
  auto& state = *static_cast<Exchange_State*>(state_pointer);
  if (nlmsg_hdr(message)->nlmsg_type != RTM_NEWLINK || state.on_link == nullptr || !*state.on_link) return NL_SKIP;
  (*state.on_link)(message);
  state.ended = true;
  return NL_STOP;
}

int On_Acknowledged(nl_msg*, void* state_pointer) {
  static_cast<Exchange_State*>(state_pointer)->ended = true;
  return NL_STOP;
}

// Keeps the kernel's errno itself: libnl's own code for it would lose
// causes such as ENETDOWN.
int On_Refused(sockaddr_nl*, nlmsgerr* refusal, void* state_pointer) {
  auto& state = *static_cast<Exchange_State*>(state_pointer);
  state.error_number = -refusal->error;
  state.ended = true;
  return NL_STOP;
}

// Sends `request` and waits for the kernel's word on it: 0 (acknowledged, or
// answered with a link message, which `on_link` hears), the kernel's errno,
// or the errno that kept the answer from coming.
//
// libnl's own rtnl_link_change is not used: on EOPNOTSUPP it sends the
// request again as RTM_SETLINK, which passes over the link kind's data, so
// a bit rate that the interface refuses (vcan) would count as set.
int Exchange(nl_msg* request, const std::function<void(nl_msg*)>& on_link = {}) {
  // The default handlers explicitly: NLCB=debug in the environment would
  // otherwise have libnl print every message.
  const Callbacks_Owner callbacks(nl_cb_alloc(NL_CB_DEFAULT));
  if (!callbacks) return ENOMEM;
  const Socket_Owner socket(nl_socket_alloc_cb(callbacks.get()));
  if (!socket) return ENOMEM;
  if (const int failed = nl_connect(socket.get(), NETLINK_ROUTE); failed < 0) return Error_Number_Of(failed);
  (void)::setsockopt(nl_socket_get_fd(socket.get()), SOL_SOCKET, SO_RCVTIMEO, &kAnswerTimeout, sizeof kAnswerTimeout);
  Exchange_State state;
  state.on_link = &on_link;
  nl_cb_set(callbacks.get(), NL_CB_MSG_IN, NL_CB_CUSTOM, From_Kernel_Only, nullptr);
  nl_cb_set(callbacks.get(), NL_CB_VALID, NL_CB_CUSTOM, On_Message, &state);
  nl_cb_set(callbacks.get(), NL_CB_ACK, NL_CB_CUSTOM, On_Acknowledged, &state);
  nl_cb_err(callbacks.get(), NL_CB_CUSTOM, On_Refused, &state);
  if (const int sent = nl_send_auto(socket.get(), request); sent < 0) return Error_Number_Of(sent);
  // Each receive sleeps until a message or the socket's time-out; libnl
  // reports the time-out as an empty receive.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (!state.ended) {
    const int received = nl_recvmsgs(socket.get(), callbacks.get());
    if (state.ended) break;
    if (received < 0) return Error_Number_Of(received);
    if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
  }
  return state.error_number;
}

// The rates IFLA_CAN_BITRATE_CONST lists (slcan's S0-S8): libnl's CAN link
// keeps no such list, so it is read from the same message through libnl's
// attribute functions, which stop at an attribute that runs past its nest.
std::vector<std::uint32_t> Fixed_Bit_Rates(nl_msg* message) {
  std::vector<std::uint32_t> rates;
  const nlattr* info = nlmsg_find_attr(nlmsg_hdr(message), sizeof(ifinfomsg), IFLA_LINKINFO);
  const nlattr* data =
      info != nullptr ? nla_find(static_cast<nlattr*>(nla_data(info)), nla_len(info), IFLA_INFO_DATA) : nullptr;
  const nlattr* list =
      data != nullptr ? nla_find(static_cast<nlattr*>(nla_data(data)), nla_len(data), IFLA_CAN_BITRATE_CONST) : nullptr;
  if (list == nullptr) return rates;
  const auto* bytes = static_cast<const std::byte*>(nla_data(list));
  for (std::size_t at = 0; at + sizeof(std::uint32_t) <= static_cast<std::size_t>(nla_len(list));
       at += sizeof(std::uint32_t)) {
    std::uint32_t rate = 0;
    std::memcpy(&rate, bytes + at, sizeof rate);
    rates.push_back(rate);
  }
  return rates;
}

void Keep_Link(nl_object* object, void* owner) {
  nl_object_get(object);
  static_cast<Link_Owner*>(owner)->reset(reinterpret_cast<rtnl_link*>(object));
}

// The link an RTM_NEWLINK message (with its protocol set) describes.
common::Result<Can_Link> Link_Of_Message(nl_msg* message) {
  Link_Owner link;
  if (nl_msg_parse(message, Keep_Link, &link) < 0 || !link) {
    return common::Error{"the kernel's description of the interface is cut short"};
  }
  Can_Link can;
  can.index = rtnl_link_get_ifindex(link.get());
  can.is_can = rtnl_link_get_arptype(link.get()) == ARPHRD_CAN;
  can.up = (rtnl_link_get_flags(link.get()) & IFF_UP) != 0;
  const char* kind = rtnl_link_get_type(link.get());
  can.bit_rate_settable = kind != nullptr && kind == kCanLinkKind;
  // rtnl_link_is_can first: libnl complains on stderr about a CAN getter
  // called on another kind of link.
  if (can.bit_rate_settable && rtnl_link_is_can(link.get()) != 0) {
    std::uint32_t rate = 0;
    if (rtnl_link_can_get_bitrate(link.get(), &rate) == 0 && rate != kBitRateUnknown) can.bit_rate = rate;
    can.fixed_bit_rates = Fixed_Bit_Rates(message);
  }
  return can;
}

// A change to the interface `index`: what `changes` holds, nothing more.
int Change(int index, rtnl_link* changes) {
  const Link_Owner original(rtnl_link_alloc());
  if (!original) return ENOMEM;
  rtnl_link_set_ifindex(original.get(), index);
  nl_msg* built = nullptr;
  const int failed = rtnl_link_build_change_request(original.get(), changes, 0, &built);
  const Message_Owner request(built);
  if (failed < 0) return Error_Number_Of(failed);
  return Exchange(request.get());
}

class System_Links final : public Can_Links {
 public:
  System_Links() { Silence_Library(); }

  common::Result<Can_Link> Link(const std::string& name) override {
    if (name.empty() || name.size() >= IFNAMSIZ) return common::Error{"no CAN interface " + name};
    nl_msg* built = nullptr;
    const int failed = rtnl_link_build_get_request(0, name.c_str(), &built);
    const Message_Owner request(built);
    std::optional<common::Result<Can_Link>> described;
    int error_number =
        failed < 0 ? Error_Number_Of(failed)
                   : Exchange(request.get(), [&described](nl_msg* answer) { described = Link_Of_Message(answer); });
    if (error_number == 0 && described) return *described;
    // Acknowledged without a description: nothing the kernel does.
    if (error_number == 0) error_number = EPROTO;
    if (error_number == ENODEV) return common::Error{"no CAN interface " + name};
    return common::Error{"cannot read the state of " + name + ": " + std::strerror(error_number)};
  }

  int Set_Up(int index, bool up) override {
    const Link_Owner changes(rtnl_link_alloc());
    if (!changes) return ENOMEM;
    if (up) {
      rtnl_link_set_flags(changes.get(), IFF_UP);
    } else {
      rtnl_link_unset_flags(changes.get(), IFF_UP);
    }
    return Change(index, changes.get());
  }

  int Set_Bit_Rate(int index, std::uint32_t bit_rate) override {
    const Link_Owner changes(rtnl_link_alloc());
    if (!changes) return ENOMEM;
    const std::string kind(kCanLinkKind);
    if (const int failed = rtnl_link_set_type(changes.get(), kind.c_str()); failed < 0) return Error_Number_Of(failed);
    if (const int failed = rtnl_link_can_set_bitrate(changes.get(), bit_rate); failed < 0) {
      return Error_Number_Of(failed);
    }
    return Change(index, changes.get());
  }
};

}  // namespace

common::Result<Can_Link> Parse_Link_Message(std::span<const std::byte> message) {
  const common::Error cut_short{"the kernel's description of the interface is cut short"};
  if (message.size() < NLMSG_LENGTH(sizeof(ifinfomsg))) return cut_short;
  // libnl copies as many bytes as the header claims: a claim beyond the
  // message is refused here, before it reads past it.
  nlmsghdr header{};
  std::memcpy(&header, message.data(), sizeof header);
  if (header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len != message.size()) return cut_short;
  // Aligned as libnl reads it.
  std::vector<nlmsghdr> aligned((message.size() + sizeof(nlmsghdr) - 1) / sizeof(nlmsghdr));
  std::memcpy(aligned.data(), message.data(), message.size());
  Silence_Library();
  const Message_Owner converted(nlmsg_convert(aligned.data()));
  if (!converted)
    return common::Error{"cannot read the kernel's description of the interface: " +
                         std::string(std::strerror(ENOMEM))};
  nlmsg_set_proto(converted.get(), NETLINK_ROUTE);
  return Link_Of_Message(converted.get());
}

std::shared_ptr<Can_Links> System_Can_Links() { return std::make_shared<System_Links>(); }

}  // namespace busflash

// The interfaces' links through rtnetlink, as `ip link` reaches them: one
// request and its answer on a netlink socket of its own. Nothing here
// prints; every failure is a value for the channel to word.
// Before the kernel's headers, which then leave out what it defines.
#include <net/if.h>

#include <linux/can/netlink.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "busflash/socketcan/can_socket.h"

namespace busflash {
namespace {

// The kernel answers at once; this only keeps a wedged kernel from hanging
// the updater.
constexpr timeval kAnswerTimeout{2, 0};
// A link message with its statistics left out stays far below this.
constexpr std::size_t kAnswerCapacity = 64 * 1024;
// Later kernels report an slcan interface whose rate slcand set as this.
constexpr std::uint32_t kBitRateUnknown = 0xFFFFFFFF;
constexpr std::string_view kCanLinkKind = "can";

template <typename T>
T Read_As(std::span<const std::byte> bytes, std::size_t at = 0) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

struct Attribute {
  std::uint16_t type = 0;
  std::span<const std::byte> data;
};

// The attributes laid one after another in `area`; a cut-short one ends
// the list.
std::vector<Attribute> Attributes(std::span<const std::byte> area) {
  std::vector<Attribute> list;
  std::size_t at = 0;
  while (at + sizeof(rtattr) <= area.size()) {
    const auto header = Read_As<rtattr>(area, at);
    if (header.rta_len < sizeof(rtattr) || header.rta_len > area.size() - at) break;
    // The kernel marks nested attributes with NLA_F_NESTED.
    list.push_back({static_cast<std::uint16_t>(header.rta_type & NLA_TYPE_MASK),
                    area.subspan(at + RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0))});
    at += RTA_ALIGN(header.rta_len);
  }
  return list;
}

std::optional<std::span<const std::byte>> Find(const std::vector<Attribute>& list, std::uint16_t type) {
  for (const Attribute& attribute : list) {
    if (attribute.type == type) return attribute.data;
  }
  return std::nullopt;
}

// What IFLA_INFO_DATA of a CAN device holds that the channel needs.
void Read_Can_Data(std::span<const std::byte> data, Can_Link& link) {
  const std::vector<Attribute> can = Attributes(data);
  if (const auto timing = Find(can, IFLA_CAN_BITTIMING); timing && timing->size() >= sizeof(std::uint32_t)) {
    // The bit rate is the first field of struct can_bittiming.
    const auto rate = Read_As<std::uint32_t>(*timing);
    link.bit_rate = rate == kBitRateUnknown ? 0 : rate;
  }
  if (const auto rates = Find(can, IFLA_CAN_BITRATE_CONST)) {
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= rates->size(); at += sizeof(std::uint32_t)) {
      link.fixed_bit_rates.push_back(Read_As<std::uint32_t>(*rates, at));
    }
  }
}

// A request under construction: netlink header, link header, attributes.
class Request {
 public:
  Request(std::uint16_t type, std::uint16_t flags, const ifinfomsg& link) {
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
    Append(&header, sizeof header);
    Append(&link, sizeof link);
  }

  void Put(std::uint16_t type, const void* data, std::size_t size) {
    rtattr header{};
    header.rta_type = type;
    header.rta_len = static_cast<std::uint16_t>(RTA_LENGTH(size));
    Append(&header, sizeof header);
    Append(data, size);
  }
  void Put_Text(std::uint16_t type, std::string_view text) {
    std::string terminated(text);
    Put(type, terminated.c_str(), terminated.size() + 1);
  }
  // A nested attribute: what is put until End_Nest(its offset) is inside it.
  std::size_t Begin_Nest(std::uint16_t type) {
    const std::size_t at = bytes_.size();
    Put(type, nullptr, 0);
    return at;
  }
  void End_Nest(std::size_t at) {
    const auto length = static_cast<std::uint16_t>(bytes_.size() - at);
    std::memcpy(bytes_.data() + at + offsetof(rtattr, rta_len), &length, sizeof length);
  }

  // The finished message, numbered `sequence`.
  std::span<const std::byte> Finish(std::uint32_t sequence) {
    const auto length = static_cast<std::uint32_t>(bytes_.size());
    std::memcpy(bytes_.data() + offsetof(nlmsghdr, nlmsg_len), &length, sizeof length);
    std::memcpy(bytes_.data() + offsetof(nlmsghdr, nlmsg_seq), &sequence, sizeof sequence);
    return bytes_;
  }

 private:
  void Append(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(data);
    if (size > 0) bytes_.insert(bytes_.end(), first, first + size);
    bytes_.resize(NLMSG_ALIGN(bytes_.size()));
  }

  std::vector<std::byte> bytes_;
};

// The kernel's answer to one request: the message that answers it, or the
// errno of its NLMSG_ERROR (0 for an acknowledgement).
struct Answer {
  int error_number = 0;
  std::vector<std::byte> message;
};

class Route_Socket {
 public:
  Route_Socket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    // Kept now: anything between here and the exchange may change errno.
    if (fd_ < 0) open_error_ = errno;
    if (fd_ >= 0) (void)::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &kAnswerTimeout, sizeof kAnswerTimeout);
  }
  ~Route_Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Route_Socket(const Route_Socket&) = delete;
  Route_Socket& operator=(const Route_Socket&) = delete;

  // The answer, or the errno that kept it from coming.
  std::variant<Answer, int> Exchange(Request& request) {
    if (fd_ < 0) return open_error_;
    static std::atomic<std::uint32_t> next_sequence{1};
    const std::uint32_t sequence = next_sequence++;
    const std::span<const std::byte> bytes = request.Finish(sequence);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
      return errno;
    }
    std::vector<std::byte> buffer(kAnswerCapacity);
    for (;;) {
      sockaddr_nl sender{};
      socklen_t sender_size = sizeof sender;
      const ssize_t n =
          ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &sender_size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN ? ETIMEDOUT : errno;
      }
      if (static_cast<std::size_t>(n) > buffer.size()) return EMSGSIZE;
      // Only the kernel (port 0) answers; anything else is not heard.
      if (sender.nl_pid != 0) continue;
      if (std::optional<Answer> answer = Answer_In(std::span(buffer).first(static_cast<std::size_t>(n)), sequence)) {
        return std::move(*answer);
      }
    }
  }

 private:
  static std::optional<Answer> Answer_In(std::span<const std::byte> received, std::uint32_t sequence) {
    std::size_t at = 0;
    while (at + sizeof(nlmsghdr) <= received.size()) {
      const auto header = Read_As<nlmsghdr>(received, at);
      if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > received.size() - at) break;
      const std::span<const std::byte> message = received.subspan(at, header.nlmsg_len);
      at += NLMSG_ALIGN(header.nlmsg_len);
      if (header.nlmsg_seq != sequence) continue;
      if (header.nlmsg_type == NLMSG_ERROR && message.size() >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        return Answer{-Read_As<nlmsgerr>(message, NLMSG_HDRLEN).error, {}};
      }
      if (header.nlmsg_type == RTM_NEWLINK) return Answer{0, {message.begin(), message.end()}};
    }
    return std::nullopt;
  }

  int fd_;
  int open_error_ = 0;
};

ifinfomsg Link_Header(int index) {
  ifinfomsg link{};
  link.ifi_family = AF_UNSPEC;
  link.ifi_index = index;
  return link;
}

int Change(Request& request) {
  Route_Socket route;
  std::variant<Answer, int> answer = route.Exchange(request);
  if (const int* failed = std::get_if<int>(&answer)) return *failed;
  return std::get<Answer>(answer).error_number;
}

class System_Links final : public Can_Links {
 public:
  common::Result<Can_Link> Link(const std::string& name) override {
    if (name.empty() || name.size() >= IFNAMSIZ) return common::Error{"no CAN interface " + name};
    Request request(RTM_GETLINK, 0, Link_Header(0));
    request.Put_Text(IFLA_IFNAME, name);
    const std::uint32_t skip_statistics = RTEXT_FILTER_SKIP_STATS;
    request.Put(IFLA_EXT_MASK, &skip_statistics, sizeof skip_statistics);
    Route_Socket route;
    std::variant<Answer, int> exchanged = route.Exchange(request);
    int error_number = 0;
    if (const int* failed = std::get_if<int>(&exchanged)) {
      error_number = *failed;
    } else if (const Answer& answer = std::get<Answer>(exchanged); answer.error_number != 0) {
      error_number = answer.error_number;
    } else {
      return Parse_Link_Message(answer.message);
    }
    if (error_number == ENODEV) return common::Error{"no CAN interface " + name};
    return common::Error{"cannot read the state of " + name + ": " + std::strerror(error_number)};
  }

  int Set_Up(int index, bool up) override {
    ifinfomsg link = Link_Header(index);
    link.ifi_flags = up ? IFF_UP : 0;
    link.ifi_change = IFF_UP;
    Request request(RTM_NEWLINK, NLM_F_ACK, link);
    return Change(request);
  }

  int Set_Bit_Rate(int index, std::uint32_t bit_rate) override {
    Request request(RTM_NEWLINK, NLM_F_ACK, Link_Header(index));
    const std::size_t info = request.Begin_Nest(IFLA_LINKINFO);
    request.Put_Text(IFLA_INFO_KIND, kCanLinkKind);
    const std::size_t data = request.Begin_Nest(IFLA_INFO_DATA);
    can_bittiming timing{};
    timing.bitrate = bit_rate;
    request.Put(IFLA_CAN_BITTIMING, &timing, sizeof timing);
    request.End_Nest(data);
    request.End_Nest(info);
    return Change(request);
  }
};

}  // namespace

common::Result<Can_Link> Parse_Link_Message(std::span<const std::byte> message) {
  const common::Error cut_short{"the kernel's description of the interface is cut short"};
  const std::size_t attributes_at = NLMSG_LENGTH(NLMSG_ALIGN(sizeof(ifinfomsg)));
  if (message.size() < attributes_at) return cut_short;
  const auto header = Read_As<nlmsghdr>(message);
  if (header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len != message.size()) return cut_short;
  const auto info = Read_As<ifinfomsg>(message, NLMSG_HDRLEN);
  Can_Link link;
  link.index = info.ifi_index;
  link.is_can = info.ifi_type == ARPHRD_CAN;
  link.up = (info.ifi_flags & IFF_UP) != 0;
  const std::vector<Attribute> attributes = Attributes(message.subspan(attributes_at));
  const auto link_info = Find(attributes, IFLA_LINKINFO);
  if (!link_info) return link;
  const std::vector<Attribute> nested = Attributes(*link_info);
  if (const auto kind = Find(nested, IFLA_INFO_KIND)) {
    const std::string_view text(reinterpret_cast<const char*>(kind->data()), kind->size());
    link.bit_rate_settable = text.substr(0, text.find('\0')) == kCanLinkKind;
  }
  if (const auto data = Find(nested, IFLA_INFO_DATA); data && link.bit_rate_settable) Read_Can_Data(*data, link);
  return link;
}

std::shared_ptr<Can_Links> System_Can_Links() { return std::make_shared<System_Links>(); }

}  // namespace busflash

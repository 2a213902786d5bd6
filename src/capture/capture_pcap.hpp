#pragma once
// A pcap capture that hands out only frames its filter passed: the link type
// is checked before the filter is compiled, a filter that does not compile
// or attach is an error, and every frame is checked against the program
// again, so nothing buffered before the filter was attached gets through.
#include <pcap/pcap.h>

#include <cstdint>
#include <string>

namespace vx::capture {

struct CaptureFailure {
  int err = 0;  // errno, 0 when the text says it all
  std::string text;
};

class FilteredCapture {
 public:
  FilteredCapture() = default;
  ~FilteredCapture();
  FilteredCapture(const FilteredCapture&) = delete;
  FilteredCapture& operator=(const FilteredCapture&) = delete;

  // Opens `ifname` (a real Ethernet interface, never "any") for incoming
  // frames passed by `filter`; false with `why` set otherwise.
  [[nodiscard]] bool open(const char* ifname, const char* filter, CaptureFailure& why);
  // 1: a frame that passed the filter, 0: none within the read time-out,
  // -1: the capture failed (`why` set).
  [[nodiscard]] int next(const std::uint8_t*& data, std::uint32_t& len, CaptureFailure& why);

 private:
  pcap_t* p_ = nullptr;
  bpf_program prog_{};
  bool compiled_ = false;
};

}  // namespace vx::capture

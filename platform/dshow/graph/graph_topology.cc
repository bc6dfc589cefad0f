/*
 * Answers questions about the filter graph by walking pins: a filter's pins are enumerated, each
 * output pin is followed to its peer, and the peer's owner is the next filter. Filters are
 * compared by Identity, because interface pointers to one object may differ. Nothing is cached, so
 * each answer reflects the connections at the time of the call.
 */
#include "platform/dshow/graph/graph_topology.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace platform {
namespace dshow {

IUnknown* Identity(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(
                     IID_IUnknown, reinterpret_cast<void**>(&identity))))
    return object;
  // Released at once, so the result is valid only while the caller holds the object. If the query
  // fails, the pointer passed in serves as its own identity.
  identity->Release();
  return identity;
}

std::vector<ComRef<IPin>> FilterPins(IBaseFilter* filter) {
  std::vector<ComRef<IPin>> pins;
  ComRef<IEnumPins> pin_enum;
  if (FAILED(filter->EnumPins(pin_enum.Receive())) || !pin_enum)
    return pins;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (pin_enum->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    // Next hands over a reference; adopting it avoids counting it twice.
    pins.push_back(ComRef<IPin>::Adopt(pin));
    pin = nullptr;
  }
  return pins;
}

ComRef<IBaseFilter> PinOwner(IPin* pin) {
  PIN_INFO info = {};
  if (!pin || FAILED(pin->QueryPinInfo(&info)))
    return ComRef<IBaseFilter>();
  return ComRef<IBaseFilter>::Adopt(info.pFilter);
}

PIN_DIRECTION PinDirection(IPin* pin) {
  // If the query fails the pin counts as an input, so the walks do not follow it.
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->QueryDirection(&direction);
  return direction;
}

ComRef<IPin> ConnectedPeer(IPin* pin) {
  ComRef<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.Receive())))
    peer.Reset();
  return peer;
}

namespace {

// The filters connected to |filter|'s output pins.
std::vector<IUnknown*> DownstreamNeighbours(IBaseFilter* filter) {
  std::vector<IUnknown*> neighbours;
  for (const ComRef<IPin>& pin : FilterPins(filter)) {
    if (PinDirection(pin.get()) != PINDIR_OUTPUT)
      continue;
    ComRef<IPin> peer = ConnectedPeer(pin.get());
    if (!peer)
      continue;
    ComRef<IBaseFilter> owner = PinOwner(peer.get());
    if (owner)
      neighbours.push_back(Identity(owner.get()));
  }
  // The owner references are gone by now. These pointers are bare keys that DownstreamFirst looks
  // up and does not dereference.
  return neighbours;
}

}  // namespace

FilterList DownstreamFirst(const FilterList& filters) {
  std::map<IUnknown*, const ComRef<IBaseFilter>*> by_identity;
  std::vector<IUnknown*> identities;
  for (const ComRef<IBaseFilter>& filter : filters) {
    IUnknown* identity = Identity(filter.get());
    identities.push_back(identity);
    by_identity[identity] = &filter;
  }
  FilterList ordered;
  std::set<IUnknown*> visited;
  // Depth first along downstream connections, each filter placed after
  // everything downstream of it.
  std::function<void(IUnknown*)> visit = [&](IUnknown* identity) {
    auto it = by_identity.find(identity);
    // Marking before the recursion ends loops and gives a filter reached by two paths, or listed
    // twice, one place. Neighbours outside |filters| are skipped, and the walk does not continue
    // through them.
    if (it == by_identity.end() || !visited.insert(identity).second)
      return;
    for (IUnknown* next : DownstreamNeighbours(it->second->get()))
      visit(next);
    // For source, decoder, renderer in a chain, the renderer is appended first, then the decoder,
    // then the source, whichever is visited first.
    ordered.push_back(*it->second);
  };
  for (IUnknown* identity : identities)
    visit(identity);
  return ordered;
}

bool IsDownstreamOf(IBaseFilter* to, IBaseFilter* from) {
  IUnknown* target = Identity(to);
  std::set<IUnknown*> seen;
  std::vector<ComRef<IBaseFilter>> pending{ComRef<IBaseFilter>(from)};
  while (!pending.empty()) {
    ComRef<IBaseFilter> filter = pending.back();
    pending.pop_back();
    IUnknown* identity = Identity(filter.get());
    if (identity == target)
      return true;
    // Keeps a loop of connections, or branches that join again, from being walked repeatedly.
    if (!seen.insert(identity).second)
      continue;
    for (const ComRef<IPin>& pin : FilterPins(filter.get())) {
      if (PinDirection(pin.get()) != PINDIR_OUTPUT)
        continue;
      ComRef<IPin> peer = ConnectedPeer(pin.get());
      ComRef<IBaseFilter> owner =
          peer ? PinOwner(peer.get()) : ComRef<IBaseFilter>();
      if (owner)
        pending.push_back(owner);
    }
  }
  return false;
}

int RenderedStreams(IBaseFilter* filter) {
  int inputs = 0;
  int connected_inputs = 0;
  int outputs = 0;
  for (const ComRef<IPin>& pin : FilterPins(filter)) {
    if (PinDirection(pin.get()) == PINDIR_OUTPUT) {
      ++outputs;
      continue;
    }
    ++inputs;
    if (ConnectedPeer(pin.get()))
      ++connected_inputs;
  }
  bool renderer = inputs > 0 && outputs == 0;
  ComRef<IAMFilterMiscFlags> flags =
      ComRef<IAMFilterMiscFlags>::Query(filter, IID_IAMFilterMiscFlags);
  // The flag can only add the role: with two connected inputs and one output the result is 2 with
  // the flag and 0 without it.
  if (flags && (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER))
    renderer = true;
  return renderer ? connected_inputs : 0;
}

StreamsByRenderer RenderedStreamsByRenderer(const FilterList& filters) {
  StreamsByRenderer streams;
  for (const ComRef<IBaseFilter>& filter : filters) {
    int count = RenderedStreams(filter.get());
    if (count > 0)
      streams[Identity(filter.get())] += count;
  }
  return streams;
}

}  // namespace dshow
}  // namespace platform

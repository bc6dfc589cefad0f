// What the graph manager learns about its filters through their pins: who
// is downstream of whom, which filters render streams.

#ifndef PLATFORM_DSHOW_GRAPH_GRAPH_TOPOLOGY_H_
#define PLATFORM_DSHOW_GRAPH_GRAPH_TOPOLOGY_H_

#include <map>
#include <vector>

#include "platform/dshow/graph/com_ref.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

using FilterList = std::vector<ComRef<IBaseFilter>>;

// The object's identity (its IUnknown), for comparing interfaces of one
// object, aggregated ones included. Not a reference: the caller holds one.
IUnknown* Identity(IUnknown* object);

std::vector<ComRef<IPin>> FilterPins(IBaseFilter* filter);
// The filter that owns |pin|, or empty.
ComRef<IBaseFilter> PinOwner(IPin* pin);
PIN_DIRECTION PinDirection(IPin* pin);
ComRef<IPin> ConnectedPeer(IPin* pin);

// |filters| reordered so that every filter comes before the filters
// upstream of it: renderers first, sources last. Filters that are not
// connected keep their relative order.
FilterList DownstreamFirst(const FilterList& filters);

// Whether |to| can be reached from |from| by following connections
// downstream (true when they are the same filter).
bool IsDownstreamOf(IBaseFilter* to, IBaseFilter* from);

// The number of streams |filter| renders: its connected input pins when it
// is a renderer (it says so through IAMFilterMiscFlags, or it has input
// pins and no output pin), else 0.
int RenderedStreams(IBaseFilter* filter);

// The streams each renderer among |filters| renders, by the renderer's
// identity; renderers with no connected input are left out.
using StreamsByRenderer = std::map<IUnknown*, int>;
StreamsByRenderer RenderedStreamsByRenderer(const FilterList& filters);

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_GRAPH_TOPOLOGY_H_

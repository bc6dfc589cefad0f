// Ordered lists of filter choices for each step of a graph build. The graph
// builder never asks the system which filter handles a pin: it takes the
// first row of a list that can be created and connected. Row order is the
// order of preference.

#ifndef KESTREL_ENGINE_GRAPH_FILTER_CANDIDATES_H_
#define KESTREL_ENGINE_GRAPH_FILTER_CANDIDATES_H_

#include <stddef.h>

#include "base/ref_counted.h"
#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/com.h"
#include "platform/dshow/dshow.h"

class AudioDeviceList;

// An in-process filter factory: sets |hr| and returns the new object's
// non-delegating unknown without a reference (null when memory is short).
typedef IUnknown* (*FilterFactory)(IUnknown* outer, HRESULT* hr);

// Either a factory, or a class id inside a module file.
struct FilterCandidateRow {
  FilterFactory factory;
  const CLSID* clsid;
  const wchar_t* module;
};

// Creates one row's filter. A module row is looked for beside the core
// library first, then by its bare name.
HRESULT CreateCandidateFilter(const FilterCandidateRow& row, IBaseFilter** out);

// A list is used by one thread at a time, hence the plain count.
class FilterCandidates : public base::RefCounted<FilterCandidates> {
 public:
  FilterCandidates();
  virtual ~FilterCandidates();

  // S_FALSE when |out| is null or the list is exhausted. Otherwise the
  // cursor advances whatever happens and the row's creation result is
  // returned; a failed row does not end the list.
  virtual HRESULT Next(IBaseFilter** out) = 0;
  virtual void Reset();
  // While set, the rows inside a module that lie ahead of the row made by
  // |factory| are passed over: for a stream that row is known to take, so
  // that no module is loaded only to refuse it. Null brings them back.
  virtual void PassOverModuleRowsAheadOf(FilterFactory factory) {}

  int cursor() const { return cursor_; }

 protected:
  int cursor_ = 0;
};

using FilterCandidatesPtr = scoped_refptr<FilterCandidates>;

class TableFilterCandidates : public FilterCandidates {
 public:
  TableFilterCandidates(const FilterCandidateRow* rows, size_t count);
  HRESULT Next(IBaseFilter** out) override;
  void PassOverModuleRowsAheadOf(FilterFactory factory) override;

 private:
  const FilterCandidateRow* const rows_;
  const int count_;
  // Module rows before this index are passed over.
  int pass_over_until_ = 0;
};

class SplitterCandidates : public TableFilterCandidates {
 public:
  SplitterCandidates();
};

class AudioDecoderCandidates : public TableFilterCandidates {
 public:
  AudioDecoderCandidates();
};

class VideoDecoderCandidates : public TableFilterCandidates {
 public:
  VideoDecoderCandidates();
};

// One generated row: a new signal processing filter over the manager.
class ASPFilterCandidates : public FilterCandidates {
 public:
  explicit ASPFilterCandidates(ASPManager* manager);
  ~ASPFilterCandidates() override;
  HRESULT Next(IBaseFilter** out) override;

 private:
  const ComPtr<ASPManager> manager_;
};

// One row per audio output device (at least one), the selected device
// first and then the others in list order.
class AudioRendererCandidates : public FilterCandidates {
 public:
  // The system's device list and selection.
  AudioRendererCandidates();
  // A given list and selection.
  AudioRendererCandidates(const AudioDeviceList* devices, int selected);
  HRESULT Next(IBaseFilter** out) override;

  // The device index tried at |cursor| with |selected| chosen among |count|
  // devices. A selection outside the list counts as device 0, so a stale
  // choice still leaves every device in the search.
  static int DeviceIndexForCursor(int cursor, int selected, int count);

 private:
  const AudioDeviceList* devices_;
  const int selected_;
};

HRESULT CreateSplitterCandidates(FilterCandidatesPtr* out);
HRESULT CreateASPFilterCandidates(ASPManager* manager,
                                  FilterCandidatesPtr* out);
HRESULT CreateAudioRendererCandidates(FilterCandidatesPtr* out);

#endif  // KESTREL_ENGINE_GRAPH_FILTER_CANDIDATES_H_

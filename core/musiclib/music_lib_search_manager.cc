/*
 * Turns typed text into a completion request and carries the answer back to the observers.
 * SendInputAssociate gives the network client a response object already marked with the serial and
 * text; the shared callback passes it to NotifyInputAssociateValues, which moves to the main loop
 * when it is not there yet. The steps after sending reach the observer list through a weak
 * pointer, so delivery ends with the manager.
 */
#include "core/musiclib/music_lib_search_manager.h"

#include "common/thread_in_self.h"
#include "network/network_client.h"

MusicLibSearchManager::MusicLibSearchManager()
    : observers_(std::make_shared<Observers>()) {}

MusicLibSearchManager::~MusicLibSearchManager() = default;

void MusicLibSearchManager::SendInputAssociate(int32_t serial,
                                               const std::wstring& text) {
  // Built at the first send and reused by later ones. The test and the assignment take no lock, so
  // sends must come from a single thread.
  if (!callback_) {
    // The answer needs only the observers, held weakly: it never touches
    // the manager, which may be gone when a late answer arrives.
    std::weak_ptr<Observers> observers = observers_;
    callback_ = std::make_shared<InputAssociateCallback>(
        [observers](std::shared_ptr<SearchInputAssociateResponse> response) {
          if (response->code != 1)
            return;
          NotifyInputAssociateValues(observers, response->serial,
                                     response->text, response->items);
        });
  }
  auto request = std::make_shared<SearchInputAssociateRequest>();
  request->serial = serial;
  request->text = text;
  auto response = std::make_shared<SearchInputAssociateResponse>();
  response->serial = serial;
  response->text = text;
  NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                      callback_);
}

void MusicLibSearchManager::AddObserver(
    SearchInputAssociateObserver* observer) {
  observers_->AddObserver(observer);
}

void MusicLibSearchManager::RemoveObserver(
    SearchInputAssociateObserver* observer) {
  observers_->RemoveObserver(observer);
}

// static
void MusicLibSearchManager::NotifyInputAssociateValues(
    std::weak_ptr<Observers> observers,
    int32_t serial,
    const std::wstring& text,
    const std::vector<InputAssociateValue>& values) {
  // Captures copies of the text and values, since a posted run may start after the response is
  // gone.
  auto run = [observers, serial, text, values] {
    // The locked pointer keeps the list alive until the loop below has finished.
    std::shared_ptr<Observers> list = observers.lock();
    if (!list)
      return;
    Observers::Iterator it(*list);
    while (SearchInputAssociateObserver* observer = it.GetNext())
      observer->OnInputAssociateValues(serial, text, values);
  };
  if (baseutils::IsOnMainLoop()) {
    run();
    return;
  }
  baseutils::PostToMainLoop(FROM_HERE, baseutils::NewFunctionTask(run));
}

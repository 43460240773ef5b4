#pragma once

#include <memory>
#include <optional>

#include "backend/plugins/backend_auth.h"
#include "backend/plugins/backend_core.h"
#include "backend/plugins/backend_firestore.h"
#include "backend/plugins/backend_storage.h"

namespace zovra::backend {

// The default app and its services, behind the kit's plugin interfaces. The services are
// made with the app and share its authentication: every database and storage call carries
// the signed-in user's ID token. Lives on the loop.
class BackendKit final : public BackendCore, public BackendFirestore, public BackendAuth, public BackendStorage {
 public:
  // The kit that the host's registrations bind under each plugin name: one while any
  // registration holds it.
  static std::shared_ptr<BackendKit> shared();

  QCoro::Task<void> initializeApp(BackendOptions options) override;
  bool isInitialized() const override { return _app.has_value(); }
  Firestore firestore() override;
  std::shared_ptr<Auth> auth() override;
  Storage storage() override;

 private:
  struct App {
    BackendOptions options;
    std::shared_ptr<Auth> auth;
    Firestore firestore;
    Storage storage;
  };
  const App& app() const;

  std::optional<App> _app;
};

}  // namespace zovra::backend

// Zovra in local mode, as `scripts/run --local` starts it: the Firestore and Auth emulators on
// free loopback ports, a local stand-in for Google's sign-in page, every account approved as it
// signs in, and zovra pointed at all of them. Everything stops when zovra ends; so do the
// accounts and records of the run.
//
//   zovra_local_mode <path of zovra> [zovra's arguments...]
//
// The generative model and object storage stay out of reach unless their endpoints are set in
// the environment (ZOVRA_BACKEND_GENERATIVE_AI with ZOVRA_BACKEND_API_KEY, ZOVRA_BACKEND_STORAGE).

#include <csignal>
#include <exception>
#include <iostream>
#include <memory>

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QProcess>

#include "peers/local_mode/account_approver.h"
#include "peers/local_mode/google_sign_in_stand_in.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"

namespace {

// The desktop OAuth client that the stand-in knows; nothing outside this computer does.
constexpr const char* kClientId = "local-mode.apps.googleusercontent.com";
constexpr const char* kClientSecret = "local-mode-client-secret";

void say(const std::string& line) { std::cout << "Local mode: " << line << std::endl; }

// Where zovra finds everything local mode runs. An entry the user set keeps its value where
// local mode can do without it: the model, storage, the key sent to them.
QProcessEnvironment localEnvironment(const zovra::testing::FirestoreEmulator& firestore,
                                     const zovra::testing::AuthEmulator& auth,
                                     const zovra::peers::GoogleSignInStandIn& signIn) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const auto set = [&env](const char* name, const std::string& value) {
    env.insert(QLatin1String(name), QString::fromStdString(value));
  };
  const auto setUnlessGiven = [&env, &set](const char* name, const std::string& value) {
    if (!env.contains(QLatin1String(name))) set(name, value);
  };
  setUnlessGiven("ZOVRA_BACKEND_API_KEY", zovra::testing::AuthEmulator::kApiKey);
  set("ZOVRA_BACKEND_APP_ID", "1:000000000000:web:local-mode");
  set("ZOVRA_BACKEND_PROJECT_ID", zovra::testing::FirestoreEmulator::kProjectId);
  set("ZOVRA_BACKEND_FIRESTORE", firestore.host());
  set("ZOVRA_BACKEND_FIRESTORE_TLS", "false");
  set("ZOVRA_BACKEND_IDENTITY_TOOLKIT", auth.identityToolkitUrl());
  set("ZOVRA_BACKEND_SECURE_TOKEN", auth.secureTokenUrl());
  // Only debug records go there; local accounts are not in debug mode. The stand-in answers 404.
  setUnlessGiven("ZOVRA_BACKEND_STORAGE", signIn.address() + "/local-mode-has-no-storage");
  // No model: the AI steps say that its endpoint is missing, and no screenshot leaves the computer.
  setUnlessGiven("ZOVRA_BACKEND_GENERATIVE_AI", "");
  set("ZOVRA_GOOGLE_CLIENT_ID", kClientId);
  set("ZOVRA_GOOGLE_CLIENT_SECRET", kClientSecret);
  set("ZOVRA_GOOGLE_AUTHORIZATION_ENDPOINT", signIn.authorizationEndpoint());
  set("ZOVRA_GOOGLE_TOKEN_ENDPOINT", signIn.tokenEndpoint());
  return env;
}

// zovra's process id, for the signal handler.
volatile pid_t zovraProcess = 0;

// Ctrl+C in the terminal reaches zovra too; either way it ends as when its window is closed,
// and local mode stops the rest once it has.
void passOnToZovra(int) {
  if (zovraProcess > 0) ::kill(zovraProcess, SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: zovra_local_mode <path of zovra> [zovra's arguments...]" << std::endl;
    return 2;
  }
  QStringList arguments = application.arguments().mid(2);

  zovra::testing::FirestoreEmulator firestore;
  zovra::testing::AuthEmulator auth;
  try {
    say("starting the Firestore and Auth emulators (about ten seconds)...");
    firestore.start();
    auth.start();
  } catch (const std::exception& error) {
    std::cerr << "Local mode cannot start the emulators (run scripts/setup first): " << error.what() << std::endl;
    return 1;
  }
  zovra::peers::GoogleSignInStandIn signIn(kClientId, kClientSecret);
  zovra::peers::AccountApprover approver(firestore.host(), zovra::testing::FirestoreEmulator::kProjectId);
  say("Firestore emulator on " + firestore.host() + ", Auth emulator on 127.0.0.1:" + std::to_string(auth.port()) +
      ", the stand-in for Google's sign-in page on " + signIn.address() + " (not Google).");
  say("every account that signs in is approved; accounts and records end with this run.");

  QProcess zovra;
  zovra.setProcessEnvironment(localEnvironment(firestore, auth, signIn));
  zovra.setProcessChannelMode(QProcess::ForwardedChannels);
  // Ends as when its window is closed, should local mode itself be ended at once.
  zovra.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  zovra.start(QString::fromLocal8Bit(argv[1]), arguments);
  if (!zovra.waitForStarted()) {
    std::cerr << "Local mode cannot start " << argv[1] << ": " << zovra.errorString().toStdString() << std::endl;
    return 1;
  }
  zovraProcess = static_cast<pid_t>(zovra.processId());
  struct sigaction action {};
  action.sa_handler = passOnToZovra;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  QObject::connect(&zovra, &QProcess::finished, &application, [&application](int code, QProcess::ExitStatus status) {
    application.exit(status == QProcess::NormalExit ? code : 1);
  });
  const int exitCode = QCoreApplication::exec();
  zovraProcess = 0;
  say("zovra has ended; the emulators stop, and the accounts and records of this run with them.");
  return exitCode;
}

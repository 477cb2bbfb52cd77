// Any bytes as a source file: lexing and parsing may refuse them with an error,
// but must never crash; whatever lexes must be written as text that lexes back
// to the same tokens, and whatever parses must print back exactly its tokens.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/round_trip.h"

namespace {

struct Job {
  std::string_view text;
  tamblet::Mismatch tokens;       // the text of all tokens, parse or no parse
  tamblet::FileRoundTrip result;  // the parse printed back
};

void* run_job(void* arg) {
  Job* job = static_cast<Job*>(arg);
  job->tokens = tamblet::check_token_text_round_trip(job->text);
  job->result = tamblet::check_file_round_trip(job->text);
  return nullptr;
}

// The sanitizers make every frame several times larger than in a normal
// build; the parse runs on a thread with room for its full nesting bound.
constexpr size_t kStackBytes = size_t{512} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Job job{std::string_view(reinterpret_cast<const char*>(data), size), {}, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, run_job, &job) != 0) {
    run_job(&job);
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
  if (job.tokens.found) {
    std::fprintf(stderr, "token text round trip broken: %s\n", job.tokens.message.c_str());
    std::abort();
  }
  using Stage = tamblet::FileRoundTrip::Stage;
  if (job.result.stage == Stage::Print || job.result.stage == Stage::Relex) {
    std::fprintf(stderr, "round trip broken (%s) at %s: %s\n",
                 std::string(tamblet::stage_name(job.result.stage)).c_str(),
                 job.result.where.c_str(), job.result.message.c_str());
    std::abort();
  }
  return 0;
}

#pragma once
// The page's files from --web: never a file reached through a link out of the folder, each kept
// compressed once until it changes on disk.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "http/encoded_body.h"
#include "http/http_message.h"

class StaticFiles {
public:
    explicit StaticFiles(std::string folder);
    // Answers a GET or HEAD of `req.path`; false when there is no such file (the caller answers 404).
    bool answer(const ServerRequest& req, ServerResponse& res);

private:
    struct Kept {
        long long size = -1;
        long long modified = 0;
        std::shared_ptr<const EncodedBody> body;
    };
    std::string folder_;  // resolved, without a trailing '/'
    std::mutex mutex_;
    std::map<std::string, Kept> kept_;
    std::size_t kept_bytes_ = 0;
};

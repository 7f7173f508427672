/*
 * Gives the online tests a real HTTP peer inside the test process, so clients go through actual
 * sockets. The server runs on threads of its own, and its handlers share the document, status,
 * delay and records with the test thread under one mutex. A test sets the answer, lets a client
 * poll, then reads what arrived.
 */
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng::test {

/// An HTTP server on 127.0.0.1 at a free port, serving one document and collecting POSTed bodies.
class LoopbackServer {
public:
    LoopbackServer() {
        m_server.Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
            std::string body;
            int status;
            int delayMs;
            {
                // The answer is copied under the lock and the lock released before the sleep, so a
                // delayed reply does not hold up the test thread's setters and getters.
                std::lock_guard lock(m_mutex);
                body = m_document;
                status = m_status;
                delayMs = m_delayMs;
                ++m_gets;
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(body, "application/json");
        });
        m_server.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            res.status = m_status;
            // Bodies are kept only when the answer is 200, so Posts() holds acknowledged uploads
            // and no failed tries.
            if (m_status == 200) m_posts.push_back(req.body);
        });
        // Binding comes before the thread starts, so the port is known once the constructor
        // returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() { Stop(); }

    void Stop() {
        m_server.stop();
        // The joinable check lets Stop be called twice, as happens when a test stops the server
        // and the destructor runs later.
        if (m_thread.joinable()) m_thread.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    void SetDocument(std::string doc) {
        std::lock_guard lock(m_mutex);
        m_document = std::move(doc);
    }
    void SetStatus(int status) {
        std::lock_guard lock(m_mutex);
        m_status = status;
    }
    void SetDelayMs(int ms) {
        std::lock_guard lock(m_mutex);
        m_delayMs = ms;
    }
    std::vector<std::string> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    int Gets() {
        std::lock_guard lock(m_mutex);
        return m_gets;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_document = "{}";
    std::vector<std::string> m_posts;
    int m_status = 200;
    int m_delayMs = 0;
    int m_gets = 0;
    int m_port = 0;
};

/// Calls `poll` until `done` holds or about ten seconds pass; true when it held.
inline bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
    // 2000 rounds of 5 ms make the ten seconds; poll runs before the first check, so it is called
    // at least once.
    for (int i = 0; i < 2000; ++i) {
        poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

/// An address on loopback where nothing listens (a server started and stopped).
inline std::string DeadUrl(const std::string& path) {
    LoopbackServer s;
    const std::string url = s.Url(path);
    s.Stop();
    return url;
}

}  // namespace eng::test

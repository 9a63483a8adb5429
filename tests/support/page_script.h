#pragma once
// A script run in the page of a real web view, its result read back as text.
#include <webkit2/webkit2.h>

#include <string>

#include "support/main_loop_wait.h"

namespace orvalis::testing {

// Runs a script in the page and gives back its result as text (empty when no answer came).
inline std::string Evaluate(WebKitWebView* view, const std::string& script) {
    struct Answer {
        bool done = false;
        std::string text;
    };
    auto* answer = new Answer;  // kept should the answer come after the wait has given up
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* a = static_cast<Answer*>(data);
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) {
                gchar* text = jsc_value_to_string(value);
                a->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            a->done = true;
        },
        answer);
    if (!RunUntil([&] { return answer->done; }, 5000)) return "";
    std::string text = answer->text;
    delete answer;
    return text;
}

// Waits until the page shown has been through a rendering update (laid out and painted), so
// a click lands on what the page shows: two animation frames requested from the page have run.
// False when that did not happen within `timeoutMs`.
inline bool WaitForPageFrame(WebKitWebView* view, int timeoutMs = 10000) {
    Evaluate(view, "window.orvalisFramed = false;"
                   "requestAnimationFrame(() => requestAnimationFrame(() => { window.orvalisFramed = true; }));"
                   "true");
    return RunUntil([&] { return Evaluate(view, "window.orvalisFramed === true") == "true"; }, timeoutMs);
}

}  // namespace orvalis::testing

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

}  // namespace orvalis::testing

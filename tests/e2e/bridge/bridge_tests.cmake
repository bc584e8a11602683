# The page bridge in real WebKitGTK: calls over both transports, channels, handles and events.
set(bridge_pages "${CMAKE_CURRENT_SOURCE_DIR}/bridge/pages")
page_test(bridge_calls ${bridge_pages}/bridge_calls.html)
page_test(bridge_fallback ${bridge_pages}/bridge_fallback.html)
page_test(bridge_remote_refused --remote ${bridge_pages}/bridge_remote.html)
page_test(bridge_channels ${bridge_pages}/bridge_channels.html)
page_test(bridge_events ${bridge_pages}/bridge_events.html)
page_test(core_commands ${bridge_pages}/core_commands.html)
page_test(window_commands ${bridge_pages}/window_commands.html)
exit_test(bridge_wrong_invoke_key 0 "IPC call refused: the invoke key does not match"
          COMMAND $<TARGET_FILE:page-runner> ${bridge_pages}/bridge_wrong_key.html)
page_test(webview_commands ${bridge_pages}/webview_commands.html)

;; Keeps a setting between runs: the first run stores it, the next answers
;; with it and deletes it; refused keys and values are logged.
(module
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "log" (func $log (param i32 i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (import "sketvane" "setting_get" (func $setting_get (param i32 i32) (result i32)))
  (import "sketvane" "setting_set" (func $setting_set (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "setting_delete" (func $setting_delete (param i32 i32)))
  (memory (export "memory") 1)
  (data (i32.const 0) "runs")
  (data (i32.const 8) "")
  (data (i32.const 8) "1")
  (data (i32.const 16) "k")
  (data (i32.const 24) "not json")
  (data (i32.const 32) "{ \22count\22 : 1,  \22by\22 : \22settings\22 }")
  (data (i32.const 72) "stored")
  ;; The reply of the last host call becomes the run's output.
  (func $output_reply
    (call $set_output (i32.const 8192) (call $reply_read (i32.const 8192) (call $reply_len))))
  ;; The reply of the last host call becomes a log line.
  (func $log_reply
    (call $log (i32.const 8192) (call $reply_read (i32.const 8192) (call $reply_len))))
  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (if (i32.eqz (call $setting_get (i32.const 0) (i32.const 4)))
      (then
        (call $output_reply)
        (call $setting_delete (i32.const 0) (i32.const 4))
        (return (i32.const 0))))
    (if (call $setting_set (i32.const 8) (i32.const 0) (i32.const 8) (i32.const 1)) (then (call $log_reply)))
    (if (call $setting_set (i32.const 16) (i32.const 1) (i32.const 24) (i32.const 8)) (then (call $log_reply)))
    (if (call $setting_set (i32.const 0) (i32.const 4) (i32.const 32) (i32.const 35)) (then (call $log_reply)))
    (call $set_output (i32.const 72) (i32.const 6))
    (i32.const 0)
  )
)

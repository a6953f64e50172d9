;; A panel plugin: its command opens a panel with a text field, a colour
;; field and a button. Every event answers with the event and the panel's
;; values as the plugin received them; the button also adds a rectangle.
(module
  (import "sketvane" "call" (func $call (param i32 i32 i32 i32) (result i32)))
  (import "sketvane" "reply_len" (func $reply_len (result i32)))
  (import "sketvane" "reply_read" (func $reply_read (param i32 i32) (result i32)))
  (import "sketvane" "ui_show" (func $ui_show (param i32 i32) (result i32)))
  (import "sketvane" "set_output" (func $set_output (param i32 i32)))
  (memory (export "memory") 2)
  ;; Texts end at the first zero byte after them.
  (data (i32.const 0) "\22event\22:")
  (data (i32.const 16) "\22control\22:\22make\22")
  (data (i32.const 64) "node.create")
  (data (i32.const 80) "{\22type\22:\22rectangle\22,\22name\22:\22Greeting\22,\22x\22:300,\22y\22:40,\22width\22:50,\22height\22:30}")
  (data (i32.const 256) "{\22title\22:\22Greeter\22,\22controls\22:[{\22name\22:\22greeting\22,\22label\22:\22Greeting\22,\22type\22:\22text\22},{\22name\22:\22tint\22,\22label\22:\22Tint\22,\22type\22:\22color\22},{\22name\22:\22make\22,\22label\22:\22Make\22,\22type\22:\22button\22}]}")
  (data (i32.const 1024) "opened")
  (global $input i32 (i32.const 8192))

  (func $strlen (param $p i32) (result i32)
    (local $n i32)
    (block $done
      (loop $next
        (br_if $done (i32.eqz (i32.load8_u (i32.add (local.get $p) (local.get $n)))))
        (local.set $n (i32.add (local.get $n) (i32.const 1)))
        (br $next)))
    (local.get $n))

  ;; Where the needle starts in the haystack, or -1.
  (func $find (param $h i32) (param $hl i32) (param $n i32) (param $nl i32) (result i32)
    (local $i i32) (local $j i32)
    (block $none
      (loop $at
        (br_if $none (i32.gt_s (i32.add (local.get $i) (local.get $nl)) (local.get $hl)))
        (local.set $j (i32.const 0))
        (block $differs
          (loop $byte
            (if (i32.ge_u (local.get $j) (local.get $nl)) (then (return (local.get $i))))
            (br_if $differs (i32.ne (i32.load8_u (i32.add (local.get $h) (i32.add (local.get $i) (local.get $j))))
                                    (i32.load8_u (i32.add (local.get $n) (local.get $j)))))
            (local.set $j (i32.add (local.get $j) (i32.const 1)))
            (br $byte)))
        (local.set $i (i32.add (local.get $i) (i32.const 1)))
        (br $at)))
    (i32.const -1))

  (func (export "sketvane_run") (param $input_len i32) (result i32)
    (local $len i32) (local $at i32) (local $n i32)
    (local.set $len (call $reply_read (global.get $input) (call $reply_len)))
    (local.set $at (call $find (global.get $input) (local.get $len) (i32.const 0) (call $strlen (i32.const 0))))
    (if (i32.lt_s (local.get $at) (i32.const 0))
      (then
        (drop (call $ui_show (i32.const 256) (call $strlen (i32.const 256))))
        (call $set_output (i32.const 1024) (call $strlen (i32.const 1024)))
        (return (i32.const 0))))
    (if (i32.ge_s (call $find (global.get $input) (local.get $len) (i32.const 16) (call $strlen (i32.const 16)))
                  (i32.const 0))
      (then (drop (call $call (i32.const 64) (call $strlen (i32.const 64)) (i32.const 80) (call $strlen (i32.const 80))))))
    ;; The output: the input from "event" on, as an object.
    (i32.store8 (i32.add (global.get $input) (i32.sub (local.get $at) (i32.const 1))) (i32.const 123))
    (call $set_output (i32.add (global.get $input) (i32.sub (local.get $at) (i32.const 1)))
                      (i32.sub (local.get $len) (i32.sub (local.get $at) (i32.const 1))))
    (i32.const 0)
  )
)

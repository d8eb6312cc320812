// The page-side bridge API. The parts share one function scope and run in this
// order: the optional prototype freeze, the pattern, the dispatcher, the core
// and the event dispatcher.
;(function () {
  'use strict'
  __RAW_freeze_prototype__
  __RAW_pattern_script__
  __RAW_ipc_script__
  __RAW_core_script__
  __RAW_event_initialization_script__
})()

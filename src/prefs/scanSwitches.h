// The scan switches' list (prefs/scanSwitches.inc) and the macros its
// includers expand a row with. SW_IN(place, travel, x) expands x only when a
// switch of that travel has the place; SW_LOG(group, log, x) only when the
// switch is named in that group of the task log line (LOG1: before the
// thumbnail threshold, LOG2: after it, named when on; LOGOFF: after it,
// named when off).
//
// Example, the copy into the scan form:
//   #define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FORM, travel, f.name = s.setting;)
//   #include "prefs/scanSwitches.inc"
//   #undef SCAN_SWITCH
#pragma once

#define SW_IN(place, travel, x) SW_IN_##place##_##travel(x)
#define SW_LOG(group, log, x) SW_LOG_##group##_##log(x)


// the scan form
#define SW_IN_FORM_FORM(x) x
#define SW_IN_FORM_TASK(x) x
#define SW_IN_FORM_TASKF(x) x
#define SW_IN_FORM_FORMTASK(x) x
#define SW_IN_FORM_FORMTASKF(x) x
#define SW_IN_FORM_PLAIN(x) x
#define SW_IN_FORM_PLAINF(x) x
#define SW_IN_FORM_PREF(x)
#define SW_IN_FORM_PREFF(x)

// the task set made from ScanSettings
#define SW_IN_SETTINGS_TASK_FORM(x)
#define SW_IN_SETTINGS_TASK_TASK(x) x
#define SW_IN_SETTINGS_TASK_TASKF(x) x
#define SW_IN_SETTINGS_TASK_FORMTASK(x)
#define SW_IN_SETTINGS_TASK_FORMTASKF(x)
#define SW_IN_SETTINGS_TASK_PLAIN(x) x
#define SW_IN_SETTINGS_TASK_PLAINF(x) x
#define SW_IN_SETTINGS_TASK_PREF(x)
#define SW_IN_SETTINGS_TASK_PREFF(x)

// the task set made from a scan form only
#define SW_IN_FORM_TASK_FORM(x)
#define SW_IN_FORM_TASK_TASK(x)
#define SW_IN_FORM_TASK_TASKF(x)
#define SW_IN_FORM_TASK_FORMTASK(x) x
#define SW_IN_FORM_TASK_FORMTASKF(x) x
#define SW_IN_FORM_TASK_PLAIN(x)
#define SW_IN_FORM_TASK_PLAINF(x)
#define SW_IN_FORM_TASK_PREF(x)
#define SW_IN_FORM_TASK_PREFF(x)

// the task set, read from the preferences
#define SW_IN_PREFS_TASK_FORM(x)
#define SW_IN_PREFS_TASK_TASK(x)
#define SW_IN_PREFS_TASK_TASKF(x)
#define SW_IN_PREFS_TASK_FORMTASK(x)
#define SW_IN_PREFS_TASK_FORMTASKF(x)
#define SW_IN_PREFS_TASK_PLAIN(x)
#define SW_IN_PREFS_TASK_PLAINF(x)
#define SW_IN_PREFS_TASK_PREF(x) x
#define SW_IN_PREFS_TASK_PREFF(x) x

// the task set
#define SW_IN_TASKSET_FORM(x)
#define SW_IN_TASKSET_TASK(x) x
#define SW_IN_TASKSET_TASKF(x) x
#define SW_IN_TASKSET_FORMTASK(x) x
#define SW_IN_TASKSET_FORMTASKF(x) x
#define SW_IN_TASKSET_PLAIN(x) x
#define SW_IN_TASKSET_PLAINF(x) x
#define SW_IN_TASKSET_PREF(x) x
#define SW_IN_TASKSET_PREFF(x) x

// the readers' request
#define SW_IN_REQUEST_FORM(x)
#define SW_IN_REQUEST_TASK(x) x
#define SW_IN_REQUEST_TASKF(x) x
#define SW_IN_REQUEST_FORMTASK(x) x
#define SW_IN_REQUEST_FORMTASKF(x) x
#define SW_IN_REQUEST_PLAIN(x)
#define SW_IN_REQUEST_PLAINF(x)
#define SW_IN_REQUEST_PREF(x) x
#define SW_IN_REQUEST_PREFF(x) x

// Fennick's switches taken over from a task set
#define SW_IN_FENNICK_FORM(x)
#define SW_IN_FENNICK_TASK(x)
#define SW_IN_FENNICK_TASKF(x) x
#define SW_IN_FENNICK_FORMTASK(x)
#define SW_IN_FENNICK_FORMTASKF(x) x
#define SW_IN_FENNICK_PLAIN(x)
#define SW_IN_FENNICK_PLAINF(x) x
#define SW_IN_FENNICK_PREF(x)
#define SW_IN_FENNICK_PREFF(x) x

// the two groups of the log line
#define SW_LOG_FIRST_NOLOG(x)
#define SW_LOG_FIRST_LOG1(x) x
#define SW_LOG_FIRST_LOG2(x)
#define SW_LOG_FIRST_LOGOFF(x)
#define SW_LOG_SECOND_NOLOG(x)
#define SW_LOG_SECOND_LOG1(x)
#define SW_LOG_SECOND_LOG2(x) x
#define SW_LOG_SECOND_LOGOFF(x)
#define SW_LOG_SECONDOFF_NOLOG(x)
#define SW_LOG_SECONDOFF_LOG1(x)
#define SW_LOG_SECONDOFF_LOG2(x)
#define SW_LOG_SECONDOFF_LOGOFF(x) x

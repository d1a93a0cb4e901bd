#pragma once
// What the library management windows give the layers below, installed once from main.cpp: the password
// entry and change windows behind the library and category password prompts and the dialog service's
// "password" and "passwordChange" requests, the quick add and export window on the command line's road, the
// library list as the lower layers' entry picker, and
// the library tree menu's commands "书库列表与选择", "注解浏览与编辑" and "书库对拷".
namespace coffrel::librarytools {

void install();

}  // namespace coffrel::librarytools

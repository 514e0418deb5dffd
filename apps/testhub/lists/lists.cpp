/*
 * Stores records in a circular doubly linked ring whose header node sits inside the list_id, with
 * each record's bytes directly behind its list_node in one allocation. Entry points that take an
 * existing list check it first, then any pointers and the record size, and a failed check ends the
 * program through list_fatal. Look-ups walk the ring from the first record, and a caller steps
 * through a list by passing the record it last got to list_get_after. The list owns its nodes:
 * list_clear frees them, and list_end frees the list_id as well.
 */
#include "apps/testhub/lists/lists.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cldos.hpp"
#include "testfw/tmout.hpp"
#include "window/clfatal.hpp"

namespace {

// The program's cleanup runs first, so that nothing it installed (vector 61h) outlives it.
[[noreturn]] void list_fatal(const char* where, const char* message) {
    tm_stderr(tm_format("%s:  %s\n", where, message));
    tm_cleanup_hook_run();
    cl_dos_exit(1);
}

void check_list(const char* where, const list_id* list) {
    if (list == nullptr || list->magic != kListMagic) list_fatal(where, "invalid list id");
}

void check_ptr(const char* where, const void* p) {
    if (p == nullptr) list_fatal(where, "NULL pointer");
}

void check_size(const char* where, const list_id* list, int16_t size) {
    if (size != list->size) list_fatal(where, "record sizes don't match");
}

void* record_of(list_node* n) {
    return reinterpret_cast<unsigned char*>(n) + sizeof(list_node);
}

// Linear search that passes the key as the compare routine's first argument and returns the first
// match, or null once the walk is back at the header.
list_node* find(list_id* list, const void* key) {
    for (list_node* n = list->ring.next; n != &list->ring; n = n->next) {
        if (list->compare(key, record_of(n)) == 0) return n;
    }
    return nullptr;
}

// The header is a node like the others, so the first and last record need no case of their own.
// The count drops here, while link_last leaves it to its caller.
void unlink_free(list_id* list, list_node* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    std::free(n);
    --list->count;
}

void link_last(list_id* list, list_node* n) {
    n->next = &list->ring;
    n->prev = list->ring.prev;
    list->ring.prev->next = n;
    list->ring.prev = n;
}

}  // namespace

void* lz_alloc(size_t size) {
    // malloc(0) may return null, which would look like running out of memory, so one byte is asked
    // for instead.
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr) list_fatal("lz_alloc", "out of memory");
    return p;
}

void list_begin(list_key_fn compare, int16_t record_size, list_id** out) {
    check_ptr("list_begin", reinterpret_cast<const void*>(compare));
    check_ptr("list_begin", out);
    if (record_size <= 0) list_fatal("list_begin", "<in_rec_size> is 0");
    auto* list = static_cast<list_id*>(lz_alloc(sizeof(list_id)));
    list->magic = kListMagic;
    list->compare = compare;
    list->size = record_size;
    list->count = 0;
    list->ring.next = list->ring.prev = &list->ring;
    *out = list;
}

void list_end(list_id* list) {
    check_list("list_end", list);
    list_clear(list);
    list->magic = 0;
    std::free(list);
}

void list_sort(list_id* list, list_order_fn order) {
    check_list("list_sort", list);
    check_ptr("list_sort", reinterpret_cast<const void*>(order));
    if (list->count < 2) return;
    std::vector<list_node*> nodes;
    nodes.reserve(size_t(list->count));
    // Pointers are sorted and the nodes relinked, so the records themselves stay where they are in
    // memory. std::sort is not stable: records that compare equal may change places.
    for (list_node* n = list->ring.next; n != &list->ring; n = n->next) nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end(),
              [order](list_node* a, list_node* b) { return order(record_of(a), record_of(b)) < 0; });
    list->ring.next = list->ring.prev = &list->ring;
    for (list_node* n : nodes) link_last(list, n);
}

int16_t list_number(list_id* list) {
    check_list("list_number", list);
    return list->count;
}

void list_add_last(list_id* list, const void* record, int16_t record_size) {
    check_list("list_add_last", list);
    check_ptr("list_add_last", record);
    check_size("list_add_last", list, record_size);
    // Keeps one record per key: an old one with the same key is dropped, and the new copy goes to
    // the end.
    if (list_node* old = find(list, record)) unlink_free(list, old);
    auto* n = static_cast<list_node*>(lz_alloc(sizeof(list_node) + size_t(record_size)));
    std::memcpy(record_of(n), record, size_t(record_size));
    link_last(list, n);
    ++list->count;
}

void list_update_rec(list_id* list, const void* record, int16_t record_size) {
    check_list("list_update_rec", list);
    check_ptr("list_update_rec", record);
    check_size("list_update_rec", list, record_size);
    list_node* n = find(list, record);
    if (n == nullptr) list_fatal("list_update_rec", "record with key does not exist");
    // Overwrites in place, so the record keeps its position, unlike a re-add.
    std::memcpy(record_of(n), record, size_t(record_size));
}

int list_get_first(list_id* list, void* out, int16_t record_size) {
    check_list("list_get_first", list);
    check_ptr("list_get_first", out);
    check_size("list_get_first", list, record_size);
    if (list->count == 0) return 0;
    std::memcpy(out, record_of(list->ring.next), size_t(record_size));
    return 1;
}

int list_get_after(list_id* list, const void* key, void* out, int16_t record_size) {
    check_list("list_get_after", list);
    check_ptr("list_get_after", key);
    check_ptr("list_get_after", out);
    check_size("list_get_after", list, record_size);
    list_node* n = find(list, key);
    if (n == nullptr) list_fatal("list_get_after", "record with key does not exist");
    if (n->next == &list->ring) return 0;
    // The key is no longer needed here, so key and out may be the same buffer.
    std::memcpy(out, record_of(n->next), size_t(record_size));
    return 1;
}

int list_get_key(list_id* list, const void* key, void* out, int16_t record_size) {
    check_list("list_get_key", list);
    check_ptr("list_get_key", key);
    check_ptr("list_get_key", out);
    check_size("list_get_key", list, record_size);
    list_node* n = find(list, key);
    if (n == nullptr) return 0;
    std::memcpy(out, record_of(n), size_t(record_size));
    return 1;
}

void list_clear(list_id* list) {
    check_list("list_clear", list);
    list_node* n = list->ring.next;
    while (n != &list->ring) {
        // Read before the free, as the link in n is gone afterwards.
        list_node* next = n->next;
        std::free(n);
        n = next;
    }
    list->ring.next = list->ring.prev = &list->ring;
    list->count = 0;
}

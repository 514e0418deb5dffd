#pragma once
// Keyed lists of fixed-size records. A list holds copies of the caller's records; look-ups go
// through the list's compare routine with a key record and hand copies back. A wrong argument ends
// the program with "<entry point>:  <message>" on the error stream, after the program's cleanup
// routine, with exit code 1.

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kListMagic = 0xAABB;

// 0 when the stored record has the key.
using list_key_fn = int16_t (*)(const void* key, const void* record);
// Negative, 0 or positive, as for a sort.
using list_order_fn = int (*)(const void* a, const void* b);

struct list_node {
    list_node* next;
    list_node* prev;
    // the record's copy follows
};

struct list_id {
    uint16_t magic;
    list_key_fn compare;
    int16_t size;
    int16_t count;
    list_node ring;  // first = ring.next, last = ring.prev; an empty list points both at ring
};

void list_begin(list_key_fn compare, int16_t record_size, list_id** out);
void list_end(list_id* list);
void list_sort(list_id* list, list_order_fn order);
int16_t list_number(list_id* list);
void list_add_last(list_id* list, const void* record, int16_t record_size);
void list_update_rec(list_id* list, const void* record, int16_t record_size);
int list_get_first(list_id* list, void* out, int16_t record_size);
int list_get_after(list_id* list, const void* key, void* out, int16_t record_size);
int list_get_key(list_id* list, const void* key, void* out, int16_t record_size);
void list_clear(list_id* list);
// Never null: the program ends with "out of memory" instead.
void* lz_alloc(size_t size);

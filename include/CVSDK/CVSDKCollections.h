/* Collections: the fixed-size CVSDKArray and the host-side views of lists, sets and maps.
 * Elements are objects; NULL stands for an absent element. Element getters lend: the element
 * stays valid while the collection holds it. Every collection is safe to use from any thread. */
#ifndef CVSDK_COLLECTIONS_H
#define CVSDK_COLLECTIONS_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN

/* ---- CVSDKArray: fixed size ------------------------------------------------------------ */

/* Answers the element for `index`, as an owned reference (or NULL). */
typedef CVSDKObject *(*CVSDKArrayInit)(void *context, int32_t index);

CVSDK_EXPORT const CVSDKClass *CVSDKArray_class(void);
/* A new array of `size` elements, each made by `init` in index order. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKArray_arrayWithSize_init(int32_t size, CVSDKArrayInit init,
                                                        void *context);
CVSDK_EXPORT int32_t CVSDKArray_size(CVSDKObject *array);
CVSDK_EXPORT CVSDKObject *CVSDKArray_getIndex(CVSDKObject *array, int32_t index);
CVSDK_EXPORT void CVSDKArray_setIndex_value(CVSDKObject *array, int32_t index,
                                            CVSDKObject *value);
/* A new iterator over the elements (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKArray_iterator(CVSDKObject *array);

/* ---- CVSDKIterator -------------------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKIterator_class(void);
CVSDK_EXPORT bool CVSDKIterator_hasNext(CVSDKObject *iterator);
/* The next element, lent while the iterator lives; past the end a failure (NULL). */
CVSDK_EXPORT CVSDKObject *CVSDKIterator_next(CVSDKObject *iterator);

/* ---- CVSDKList: an immutable list (the counterpart of NSArray) ------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKList_class(void);
/* `objects` may be NULL when `count` is 0; the list keeps its own references. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKList_initWithObjects_count(CVSDKObject *const *objects,
                                                          size_t count);
CVSDK_EXPORT size_t CVSDKList_count(CVSDKObject *list);
CVSDK_EXPORT CVSDKObject *CVSDKList_objectAtIndex(CVSDKObject *list, size_t index);

/* ---- CVSDKMutableSet: by the elements' equality and hash ------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKMutableSet_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMutableSet_init(void);
CVSDK_EXPORT void CVSDKMutableSet_addObject(CVSDKObject *set, CVSDKObject *object);
CVSDK_EXPORT void CVSDKMutableSet_removeObject(CVSDKObject *set, CVSDKObject *object);
CVSDK_EXPORT bool CVSDKMutableSet_containsObject(CVSDKObject *set, CVSDKObject *object);
CVSDK_EXPORT size_t CVSDKMutableSet_count(CVSDKObject *set);
/* A new list of the elements, in no particular order (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKMutableSet_allObjects(CVSDKObject *set);

/* ---- CVSDKMutableDictionary: keys by their equality and hash --------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKMutableDictionary_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_init(void);
/* A NULL value removes the key. A frozen dictionary (an error's user info) refuses changes. */
CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forKey(CVSDKObject *dictionary,
                                                          CVSDKObject *value, CVSDKObject *key);
/* Shorthand for a CVSDKString key. */
CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forTextKey(CVSDKObject *dictionary,
                                                              CVSDKObject *value,
                                                              const char *key);
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_objectForKey(CVSDKObject *dictionary,
                                                              CVSDKObject *key);
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_objectForTextKey(CVSDKObject *dictionary,
                                                                  const char *key);
CVSDK_EXPORT void CVSDKMutableDictionary_removeObjectForKey(CVSDKObject *dictionary,
                                                            CVSDKObject *key);
CVSDK_EXPORT size_t CVSDKMutableDictionary_count(CVSDKObject *dictionary);
/* A new list of the keys, in no particular order (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_allKeys(CVSDKObject *dictionary);

CVSDK_EXTERN_C_END

#endif /* CVSDK_COLLECTIONS_H */

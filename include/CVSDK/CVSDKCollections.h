/* Collections: the fixed-size CVSDKArray and the host-side views of lists, sets and maps.
 * Elements are objects; NULL stands for an absent element. Element getters lend: the element
 * stays valid while the collection holds it. Every collection is safe to use from any thread. */
#ifndef CVSDK_COLLECTIONS_H
#define CVSDK_COLLECTIONS_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKArray: fixed size ------------------------------------------------------------ */

/* Answers the element for `index`, as an owned reference (or NULL). */
typedef CVSDKObject *CVSDK_NULLABLE (*CVSDKArrayInit)(void *CVSDK_NULLABLE context, int32_t index);

CVSDK_EXPORT const CVSDKClass *CVSDKArray_class(void);
/* A new array of `size` elements, each made by `init` in index order. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKArray_arrayWithSize_init(int32_t size, CVSDKArrayInit init,
                                                        void *CVSDK_NULLABLE context);
CVSDK_EXPORT int32_t CVSDKArray_size(CVSDKObject *array);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKArray_getIndex(CVSDKObject *array, int32_t index);
CVSDK_EXPORT void CVSDKArray_setIndex_value(CVSDKObject *array, int32_t index,
                                            CVSDKObject *CVSDK_NULLABLE value);
/* A new iterator over the elements (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKArray_iterator(CVSDKObject *array);

/* ---- CVSDKIterator -------------------------------------------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKIterator_class(void);
CVSDK_EXPORT bool CVSDKIterator_hasNext(CVSDKObject *iterator);
/* The next element, lent while the iterator lives; past the end a failure (NULL). */
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKIterator_next(CVSDKObject *iterator);

/* ---- CVSDKList: an immutable list (the counterpart of NSArray) ------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKList_class(void);
/* `objects` may be NULL when `count` is 0; the list keeps its own references. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKList_initWithObjects_count(CVSDKObject *CVSDK_NULLABLE const *CVSDK_NULLABLE objects,
                                                          size_t count);
CVSDK_EXPORT size_t CVSDKList_count(CVSDKObject *list);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKList_objectAtIndex(CVSDKObject *list, size_t index);

/* ---- CVSDKMutableSet: by the elements' equality and hash ------------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKMutableSet_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMutableSet_init(void);
CVSDK_EXPORT void CVSDKMutableSet_addObject(CVSDKObject *set, CVSDKObject *CVSDK_NULLABLE object);
CVSDK_EXPORT void CVSDKMutableSet_removeObject(CVSDKObject *set, CVSDKObject *CVSDK_NULLABLE object);
CVSDK_EXPORT bool CVSDKMutableSet_containsObject(CVSDKObject *set, CVSDKObject *CVSDK_NULLABLE object);
CVSDK_EXPORT size_t CVSDKMutableSet_count(CVSDKObject *set);
/* A new list of the elements, in no particular order (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKMutableSet_allObjects(CVSDKObject *set);

/* ---- CVSDKMutableDictionary: keys by their equality and hash --------------------------- */

CVSDK_EXPORT const CVSDKClass *CVSDKMutableDictionary_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_init(void);
/* A NULL value removes the key. A frozen dictionary (an error's user info) refuses changes. */
CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forKey(CVSDKObject *dictionary,
                                                          CVSDKObject *CVSDK_NULLABLE value, CVSDKObject *CVSDK_NULLABLE key);
/* Shorthand for a CVSDKString key. */
CVSDK_EXPORT void CVSDKMutableDictionary_setObject_forTextKey(CVSDKObject *dictionary,
                                                              CVSDKObject *CVSDK_NULLABLE value,
                                                              const char *key);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKMutableDictionary_objectForKey(CVSDKObject *dictionary,
                                                              CVSDKObject *CVSDK_NULLABLE key);
CVSDK_EXPORT CVSDKObject *CVSDK_NULLABLE CVSDKMutableDictionary_objectForTextKey(CVSDKObject *dictionary,
                                                                  const char *key);
CVSDK_EXPORT void CVSDKMutableDictionary_removeObjectForKey(CVSDKObject *dictionary,
                                                            CVSDKObject *CVSDK_NULLABLE key);
CVSDK_EXPORT size_t CVSDKMutableDictionary_count(CVSDKObject *dictionary);
/* A new list of the keys, in no particular order (owned). */
CVSDK_EXPORT CVSDKObject *CVSDKMutableDictionary_allKeys(CVSDKObject *dictionary);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_COLLECTIONS_H */
